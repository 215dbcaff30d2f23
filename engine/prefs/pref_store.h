#pragma once
// The preference store: 32-bit integers and floats under case-sensitive string
// keys, kept in memory and committed to SQLite once per frame.
//
// Depends on SQLite only; sits below engine/core, which calls flush() once at the
// end of every frame and lets the store go (final flush) when the application quits.
//
// Lifecycle:
//   openFile()/openGiven()     takes the file for this process (an advisory lock),
//                              then reads it through a read-only connection before
//                              anything may write: a file that is refused, or one
//                              from a newer version of the game, is left byte for
//                              byte as it was, with no side files. Only then is it
//                              opened for writing. A damaged file at the default
//                              path is moved aside and a fresh store started.
//   get*/set*/hasKey/deleteAll memory only; a write marks its key dirty.
//   flush()                    commits every dirty key (and a pending clear) in
//                              one transaction; on failure everything stays dirty
//                              and the next flush retries. A file deleted or
//                              replaced under the store is noticed here and every
//                              value is written to a new file at the same path.
//   saveNow()                  a flush that waits longer and reaches the disk: the
//                              app goes to the background, or quits.
//   ~PrefStore                 a last saveNow(); unbinds itself from the Prefs facade.
//
// Saving states (saving()): a file that can be read but not written at start
// (read-only, disk full, locked) is loaded read-only and every flush retries
// (reopening at most once per kPrefReopenIntervalMs). A file from a newer version
// of the game is shown read-only and never written. The app tells the player on
// screen whenever saving() is not Saving.
//
// Durability: WAL with synchronous=NORMAL. A committed transaction is in the WAL
// (the operating system's page cache) before commit returns, so a killed process
// loses nothing that flush() reported saved and never leaves a damaged file. Only
// a power cut can drop the newest commits (never corrupt the file); saveNow()
// checkpoints, which syncs them. FULL would add an fsync to every frame that
// changed something, which a phone feels.
//
// One running copy per file: the store holds an exclusive flock() on the file for
// its lifetime. A second store on the same file (another process, or the same
// one) does not read it: saving() is TakenByAnotherCopy and the app stops with a
// message, so two copies can never undo each other's purchases.
//
// Data, not code: a file carrying triggers, views, indexes of its own or virtual
// tables is not trusted. Given by hand it is refused; at the default path its
// usable rows are carried into a fresh store and the file is moved aside. An
// authorizer refuses any statement run from a trigger or view besides.
//
// Known limits: main thread only. Keys are never removed one by one, only all at
// once (deleteAll). NaN cannot be stored (SQLite turns it into NULL), so setFloat
// refuses it with a warning and keeps the old value. The lock is advisory: other
// SQLite programs may still write the file (their changes are overwritten per key).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace mp {

/// What a key holds; a key holds one kind at a time.
enum class PrefKind : std::uint8_t { Int, Float };

/// What a flush did.
enum class FlushResult : std::uint8_t {
  Clean,   ///< nothing had changed; SQLite not touched
  Saved,   ///< every change committed; the store is clean
  Failed,  ///< commit rolled back; every change still in memory and dirty
};

/// How this run's changes reach the file.
enum class PrefSaving : std::uint8_t {
  Saving,              ///< every flush commits to the file (or to memory, for openInMemory)
  Retrying,            ///< the file cannot be written now (read-only, disk full, locked, gone); every flush retries
  NewerVersion,        ///< the file is from a newer version of the game: shown read-only, never written
  NotSaving,           ///< no file can be used at this path (a folder, a bad name): memory only for this run
  TakenByAnotherCopy,  ///< another running copy of the game holds the file: it was not read
};

/// The newest `PRAGMA user_version` this build understands; higher is a newer game's store.
inline constexpr int kPrefStoreVersion = 0;
/// Milliseconds between attempts to reopen, for writing, a file that could not be
/// written (only frames that changed something try). Range 100..60000.
inline constexpr int kPrefReopenIntervalMs = 1000;
/// Milliseconds saveNow() waits for a lock when the app goes to the background. Range 0..2000.
inline constexpr int kPrefSaveNowBusyTimeoutMs = 200;

/// Milliseconds a flush waits for a file locked by another connection before it
/// gives up for this frame and retries at the next one. Range 0..16 (one frame).
inline constexpr int kPrefFlushBusyTimeoutMs = 5;
/// Milliseconds opening waits for a locked file (once, at start-up). Range 0..10000.
inline constexpr int kPrefOpenBusyTimeoutMs = 2000;
/// Milliseconds the last flush, when the store closes, waits for a locked file
/// before the unsaved changes are given up. Range 0..5000.
inline constexpr int kPrefCloseBusyTimeoutMs = 500;

/// The table every store file holds, exactly; tools and tests rely on it.
inline constexpr std::string_view kPrefSchema =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL "
    "CHECK(kind IN ('int','float')), value NOT NULL)";

namespace detail {
struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const noexcept {
    return std::hash<std::string_view>{}(key);
  }
};

struct PrefEntry {
  PrefKind kind = PrefKind::Int;
  std::int32_t intValue = 0;
  float floatValue = 0.0f;
  bool dirty = false;  ///< changed since the last successful flush
};
}  // namespace detail

class PrefStore {
 public:
  /// Opens (or creates) the store at `file`; the parent folder is created when
  /// missing. Never fails: a damaged or foreign file is moved aside to
  /// "<file>.damaged-<time>" and a fresh store started; a file that can be read
  /// but not written (read-only, disk full, locked) is loaded and saving retried;
  /// one from a newer version is shown read-only; one held by another running
  /// copy is not read (saving() says which). Each case warns on standard error.
  [[nodiscard]] static std::unique_ptr<PrefStore> openFile(const std::filesystem::path& file);
  /// Opens the store at a path the user gave (--prefs). Like openFile, except
  /// that a file that is not recognisably a store of this game (damaged,
  /// another program's database, code in its schema, unreadable, a folder) is
  /// never moved: the result is null and `refusal` says why, and the file is
  /// left byte for byte as it was, with no side files.
  [[nodiscard]] static std::unique_ptr<PrefStore> openGiven(const std::filesystem::path& file, std::string& refusal);
  /// A store that lives only as long as the object (tests, tools); same SQLite path.
  [[nodiscard]] static std::unique_ptr<PrefStore> openInMemory();

  /// `$XDG_DATA_HOME/motorpool/prefs.db` when XDG_DATA_HOME is an absolute path,
  /// otherwise `$HOME/.local/share/motorpool/prefs.db`.
  [[nodiscard]] static std::filesystem::path defaultPath();

  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;
  ~PrefStore();

  /// The integer under `key`; `fallback` when absent or holding a float.
  [[nodiscard]] std::int32_t getInt(std::string_view key, std::int32_t fallback = 0) const;
  /// The float under `key`; `fallback` when absent or holding an integer.
  [[nodiscard]] float getFloat(std::string_view key, float fallback = 0.0f) const;
  /// True when `key` holds a value of either kind.
  [[nodiscard]] bool hasKey(std::string_view key) const;

  /// Stores `value` under `key`, replacing a float held there.
  void setInt(std::string_view key, std::int32_t value);
  /// Stores `value` under `key`, replacing an integer held there. NaN is refused.
  void setFloat(std::string_view key, float value);
  /// Clears every key; the file is cleared by the next flush.
  void deleteAll();

  /// Commits every change since the last successful flush in one transaction.
  /// A failure warns once until a flush succeeds again.
  [[nodiscard]] FlushResult flush();
  /// A flush that tries everything at once: reopens a file that could not be
  /// written (whatever the interval), waits up to `busyTimeoutMs` for a lock and
  /// checkpoints the WAL so the changes are on the disk, not only in the page cache.
  [[nodiscard]] FlushResult saveNow(int busyTimeoutMs = kPrefSaveNowBusyTimeoutMs);

  /// How changes reach the file now.
  [[nodiscard]] PrefSaving saving() const;
  /// Changed keys not saved yet; a pending clear counts as one.
  [[nodiscard]] std::size_t unsavedChanges() const { return dirtyKeys_.size() + (clearPending_ ? 1 : 0); }

  /// True when something changed since the last successful flush.
  [[nodiscard]] bool dirty() const { return clearPending_ || !dirtyKeys_.empty(); }
  /// True when changes reach a file now (false for in-memory stores, fallbacks and read-only files).
  [[nodiscard]] bool persistent() const { return persistent_; }
  /// The file behind the store (also while it is read-only); empty for openInMemory.
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  /// Number of keys held.
  [[nodiscard]] std::size_t size() const { return entries_.size(); }

 private:
  using EntryMap = std::unordered_map<std::string, detail::PrefEntry, detail::KeyHash, std::equal_to<>>;
  using EntryNode = EntryMap::value_type;

  enum class OpenOutcome : std::uint8_t { Ready, Damaged, Unusable, Newer };
  /// How a connection is opened: to look at a file, to write it, in memory, or
  /// to read a file that cannot even be looked at (immutable: a read-only folder).
  enum class Pass : std::uint8_t { Verify, Write, Memory, Peek };
  /// What loading does with the rows of the file.
  enum class Load : std::uint8_t { Replace, MissingOnly, Skip };

  PrefStore();

  void openFileOrFallback(const std::filesystem::path& file);
  void openVerified();
  [[nodiscard]] OpenOutcome openDatabase(const std::string& name, Pass pass, Load load);
  [[nodiscard]] OpenOutcome configure();
  [[nodiscard]] OpenOutcome checkIntegrity();
  [[nodiscard]] OpenOutcome inspectSchema(bool& needsTable);
  [[nodiscard]] OpenOutcome createTable();
  [[nodiscard]] OpenOutcome migrateTable();
  [[nodiscard]] OpenOutcome loadRows(Load load);
  [[nodiscard]] OpenOutcome prepareStatements();
  void fallBackToMemory();
  void closeDatabase();

  /// Takes the file's lock (creating the file when `create`); false when it is not held.
  [[nodiscard]] bool takeLock(bool create);
  void releaseLock();
  /// Removes the -wal/-shm files that a look at the file made and that were not there before.
  void removeOwnSideFiles();
  /// True when the file at path_ is no longer the one the store holds.
  [[nodiscard]] bool fileReplaced() const;
  /// Writes every value to a new file at path_ after the old one went away.
  void recreateFile();
  /// One attempt to open a read-only or lost file for writing.
  void reopenForWriting(int busyTimeoutMs);
  void markAllDirty();

  /// The entry of a key not held yet, in a spare node while there is one.
  EntryMap::iterator newEntry(std::string_view key);

  [[nodiscard]] bool commitChanges();
  void markDirty(EntryNode& node);
  void markClean();

  [[nodiscard]] OpenOutcome classify(int code, std::string_view during);
  static int authorize(void*, int action, const char*, const char*, const char*, const char* triggerOrView);
  [[nodiscard]] bool failCommit(std::string_view during);

  EntryMap entries_;
  /// Nodes made with the store, so that a key first written while the game
  /// runs (a level's first coin count) allocates nothing.
  std::vector<EntryMap::node_type> spareNodes_;
  std::vector<EntryNode*> dirtyKeys_;  ///< nodes are stable in an unordered_map
  bool clearPending_ = false;
  bool failing_ = false;     ///< the last flush failed and has warned
  bool warnedNan_ = false;
  bool persistent_ = false;
  PrefSaving saving_ = PrefSaving::Saving;
  bool writable_ = false;        ///< db_ is a connection that commits to the file
  bool loadedFromFile_ = false;  ///< the values in memory came from the file at path_
  bool rewriteAll_ = false;      ///< the next file opened for writing gets every value
  bool foreignObjects_ = false;  ///< the file carries schema objects that are not the store's
  bool hadWal_ = false;          ///< side files beside the file before the store looked at it
  bool hadShm_ = false;
  int openBusyTimeoutMs_ = kPrefOpenBusyTimeoutMs;
  int openCode_ = 0;             ///< the SQLite code that stopped the last open
  int lockFd_ = -1;              ///< the file, held with flock() for the store's lifetime
  std::chrono::steady_clock::time_point lastReopen_{};
  bool refuseForeign_ = false;   ///< opened by openGiven
  bool needsMigration_ = false;  ///< the prefs table differs from kPrefSchema in its constraints
  std::string refusal_;
  std::filesystem::path path_;
  std::string openError_;    ///< why opening stopped, for the warning
  std::string flushError_;   ///< why the last commit failed, for the warning

  sqlite3* db_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* clear_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
};

}  // namespace mp

#pragma once
// The preference store: 32-bit integers and floats under case-sensitive string
// keys, kept in memory and committed to SQLite once per frame.
//
// Depends on SQLite only; sits below engine/core, which calls flush() once at the
// end of every frame and lets the store go (final flush) when the application quits.
//
// Lifecycle:
//   openFile()/openInMemory()  loads every row into memory; a damaged file is
//                              moved aside and a fresh store started.
//   get*/set*/hasKey/deleteAll memory only; a write marks its key dirty.
//   flush()                    commits every dirty key (and a pending clear) in
//                              one transaction; on failure everything stays dirty
//                              and the next flush retries.
//   ~PrefStore                 a last flush; unbinds itself from the Prefs facade.
//
// Durability: WAL with synchronous=NORMAL. A committed transaction is in the WAL
// (the operating system's page cache) before commit returns, so a killed process
// loses nothing that flush() reported saved and never leaves a damaged file. Only
// a power cut can drop the newest commits (never corrupt the file); FULL would add
// an fsync to every frame that changed something, which a phone feels.
//
// Known limits: main thread only, no locking. Two processes on one file each keep
// their own copy in memory; per key, the later flush wins. Keys are never removed one by one,
// only all at once (deleteAll). NaN cannot be stored (SQLite turns it into NULL),
// so setFloat refuses it with a warning and keeps the old value.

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
  /// "<file>.damaged-<time>" and a fresh store started; a file that cannot be
  /// used at all (locked, read-only, disk full) is left untouched and the store
  /// runs in memory for this run. Each case warns on standard error.
  [[nodiscard]] static std::unique_ptr<PrefStore> openFile(const std::filesystem::path& file);
  /// Opens the store at a path the user gave (--prefs). Like openFile, except
  /// that a file that is not recognisably a store of this game (damaged,
  /// another program's database, unreadable, a folder) is never moved: the
  /// result is null and `refusal` says why.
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

  /// True when something changed since the last successful flush.
  [[nodiscard]] bool dirty() const { return clearPending_ || !dirtyKeys_.empty(); }
  /// True when changes reach a file (false for in-memory stores and fallbacks).
  [[nodiscard]] bool persistent() const { return persistent_; }
  /// The file behind the store; empty when in memory.
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  /// Number of keys held.
  [[nodiscard]] std::size_t size() const { return entries_.size(); }

 private:
  using EntryMap = std::unordered_map<std::string, detail::PrefEntry, detail::KeyHash, std::equal_to<>>;
  using EntryNode = EntryMap::value_type;

  enum class OpenOutcome : std::uint8_t { Ready, Damaged, Unusable };

  PrefStore();

  void openFileOrFallback(const std::filesystem::path& file);
  [[nodiscard]] OpenOutcome openDatabase(const std::string& name, bool inMemory);
  [[nodiscard]] OpenOutcome configure(bool inMemory);
  [[nodiscard]] OpenOutcome checkIntegrity();
  [[nodiscard]] OpenOutcome inspectSchema(bool& needsTable);
  [[nodiscard]] OpenOutcome createTable();
  [[nodiscard]] OpenOutcome migrateTable();
  [[nodiscard]] OpenOutcome loadRows();
  [[nodiscard]] OpenOutcome prepareStatements();
  void fallBackToMemory();
  void closeDatabase();

  /// The entry of a key not held yet, in a spare node while there is one.
  EntryMap::iterator newEntry(std::string_view key);

  [[nodiscard]] bool commitChanges();
  void markDirty(EntryNode& node);
  void markClean();

  [[nodiscard]] OpenOutcome classify(int code, std::string_view during);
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

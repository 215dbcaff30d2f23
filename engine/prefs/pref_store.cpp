#include "engine/prefs/pref_store.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/prefs/prefs.h"
#include "engine/prefs/sqlite_memory.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cctype>
#include <cfloat>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <limits>
#include <optional>
#include <system_error>

namespace mp {

namespace fs = std::filesystem;

namespace {

// These two words must stay equal to the ones in the CHECK of kPrefSchema, or the table rejects
// the upsert; loadRows compares stored rows against them too.
constexpr const char* kIntKind = "int";
constexpr const char* kFloatKind = "float";
/// Longest key shown in a warning, in bytes; longer keys are cut with "...".
constexpr std::size_t kMaxKeyShown = 80;

void warn(std::string_view message) {
  std::cerr << "motorpool: warning: prefs: " << message << '\n';
}

void note(std::string_view message) {
  std::cerr << "motorpool: prefs: " << message << '\n';
}

/// A key as it may appear in a warning: quoted, control bytes escaped, length cut.
std::string shownKey(std::string_view key) {
  std::string out = "\"";
  // The limit counts bytes of the key, not of the output: 80 control bytes become 320 characters
  // between the quotes.
  for (std::size_t i = 0; i < key.size() && i < kMaxKeyShown; ++i) {
    const auto c = static_cast<unsigned char>(key[i]);
    // A line feed (0x0a) comes out as the four characters \x0a, so a key cannot break the log line
    // or close the quotes early. Bytes from 0x80 up pass unchanged, which keeps UTF-8 keys
    // readable.
    if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (key.size() > kMaxKeyShown) out += "...";
  out += '"';
  return out;
}

/// Longest SQLite report quoted in a warning, in bytes.
constexpr std::size_t kMaxReportShown = 240;

/// A multi-line SQLite report (integrity check) as one log line.
std::string oneLine(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, kMaxReportShown)) {
    if (c == '\n') out += "; ";
    else out += c;
  }
  if (text.size() > kMaxReportShown) out += "...";
  return out;
}

// Local time to the second, 15 characters plus the terminator. Two calls within one second give
// the same text, so a caller that needs a unique name must add to it, as moveAside does.
std::string timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Appends to the file name itself, without the separator that operator/ would insert: "prefs.db"
// and "-wal" give "prefs.db-wal".
fs::path withSuffix(const fs::path& file, std::string_view suffix) {
  fs::path out = file;
  out += std::string(suffix);
  return out;
}

/// Renames a damaged (or replacing) store and its WAL side files to "<file><tag><time>",
/// so nothing is lost and a stale WAL can never be replayed into the fresh file.
std::optional<fs::path> moveAside(const fs::path& file, std::string_view tag, std::string& error) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    error = "it is not a regular file";
    return std::nullopt;
  }
  const std::string stem = std::string(tag) + timestamp();
  fs::path target = withSuffix(file, stem);
  for (int n = 1; fs::exists(target, ec); ++n) target = withSuffix(file, stem + "-" + std::to_string(n));
  fs::rename(file, target, ec);
  if (ec) {
    error = ec.message();
    return std::nullopt;
  }
  for (const char* side : {"-wal", "-shm"}) {
    const fs::path from = withSuffix(file, side);
    if (!fs::exists(from, ec)) continue;
    fs::rename(from, withSuffix(target, side), ec);
    if (ec) {
      error = "moved the file but not its " + from.filename().string() + ": " + ec.message();
      return std::nullopt;
    }
  }
  return target;
}

/// `file` as an SQLite URI that opens it immutable: read-only, no locks, no side files.
std::string immutableUri(const fs::path& file) {
  std::string out = "file:";
  for (const char c : file.string()) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
      out += c;
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 0xf];
    }
  }
  return out + "?immutable=1";
}

/// Steps a statement that returns no rows and makes it ready for the next use.
int run(sqlite3_stmt* statement) {
  // The reset ends the statement's execution so it can be bound and stepped again. The step's own
  // code is returned, and SQLITE_DONE is what callers take as success.
  const int rc = sqlite3_step(statement);
  sqlite3_reset(statement);
  return rc;
}

std::string columnText(sqlite3_stmt* statement, int column) {
  // The text is fetched before its length, because the fetch may convert the value and the byte
  // count must describe the converted form. SQL NULL becomes an empty string, so callers that must
  // tell the two apart check the column type first.
  const auto* text = sqlite3_column_text(statement, column);
  if (text == nullptr) return {};
  return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

/// A statement used only while opening; finalized when it goes out of scope.
class ScopedStatement {
 public:
  ScopedStatement(sqlite3* db, std::string_view sql) {
    rc_ = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr);
  }
  // A copy would finalize the same statement twice.
  ScopedStatement(const ScopedStatement&) = delete;
  ScopedStatement& operator=(const ScopedStatement&) = delete;
  // Finalizing null does nothing, so this also holds after a failed prepare. It runs on each early
  // return of the opening steps, leaving no statement open behind them.
  ~ScopedStatement() { sqlite3_finalize(statement_); }
  [[nodiscard]] int prepareResult() const { return rc_; }
  [[nodiscard]] sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_ = nullptr;
  int rc_ = SQLITE_OK;
};

}  // namespace

// ---- opening ----------------------------------------------------------------

std::unique_ptr<PrefStore> PrefStore::openFile(const fs::path& file) {
  std::unique_ptr<PrefStore> store(new PrefStore());
  store->openFileOrFallback(file);
  return store;
}

std::unique_ptr<PrefStore> PrefStore::openGiven(const fs::path& file, std::string& refusal) {
  std::unique_ptr<PrefStore> store(new PrefStore());
  // Must be set before the open call, which reads it to choose between refusing a file and moving
  // it aside.
  store->refuseForeign_ = true;
  store->openFileOrFallback(file);
  // A locked or read-only database is not a refusal: that outcome falls back to memory and the
  // store is returned, with persistent() false.
  if (!store->refusal_.empty()) {
    refusal = store->refusal_;
    return nullptr;
  }
  return store;
}

std::unique_ptr<PrefStore> PrefStore::openInMemory() {
  std::unique_ptr<PrefStore> store(new PrefStore());
  store->fallBackToMemory();
  return store;
}

fs::path PrefStore::defaultPath() {
  const fs::path tail = fs::path("motorpool") / "prefs.db";
  // A relative XDG_DATA_HOME is invalid by the base-directory rules and ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && fs::path(xdg).is_absolute()) {
    return fs::path(xdg) / tail;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    // Covers sessions started without HOME by asking the user database for the account's home
    // folder.
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr) home = entry->pw_dir;
  }
  // With no home at all the result is relative, and openFileOrFallback resolves it against the
  // current directory.
  if (home == nullptr || *home == '\0') return tail;
  return fs::path(home) / ".local" / "share" / tail;
}

void PrefStore::openFileOrFallback(const fs::path& file) {
  std::error_code ec;
  // Absolute, so the name can never read as an SQLite URI or ":memory:".
  path_ = fs::absolute(file, ec);
  if (ec || file.empty()) {
    warn("cannot use the store path \"" + file.string() + "\"; running from memory, changes will not be saved");
    fallBackToMemory();
    saving_ = PrefSaving::NotSaving;
    return;
  }
  if (refuseForeign_ && fs::is_directory(path_, ec)) {
    refusal_ = "\"" + path_.string() + "\" is a folder, not a store file";
    return;
  }
  if (refuseForeign_ && fs::exists(path_, ec) && access(path_.c_str(), R_OK) != 0) {
    refusal_ = "cannot read \"" + path_.string() + "\": " + std::strerror(errno) + "; it is left as it is";
    return;
  }
  if (fs::is_directory(path_, ec)) {
    warn(path_.string() + " is a folder, not a store file; running from memory, changes will not be saved");
    fallBackToMemory();
    saving_ = PrefSaving::NotSaving;
    return;
  }
  if (const fs::path parent = path_.parent_path(); !fs::is_directory(parent, ec)) {
    fs::create_directories(parent, ec);
    if (ec) {
      warn("cannot create the folder " + parent.string() + " (" + ec.message() +
           "); running from memory, progress is not saved until it can be; retrying");
      fallBackToMemory();
      saving_ = PrefSaving::Retrying;
      return;
    }
  }
  if (!takeLock(true) && saving_ == PrefSaving::TakenByAnotherCopy) {
    warn(path_.string() + " is in use by another running copy of the game; it was not read");
    fallBackToMemory();
    return;
  }
  openVerified();
}

void PrefStore::openVerified() {
  std::error_code ec;
  hadWal_ = fs::exists(withSuffix(path_, "-wal"), ec);
  hadShm_ = fs::exists(withSuffix(path_, "-shm"), ec);

  // Look before touching: through a read-only connection nothing can write.
  const bool exists = fs::exists(path_, ec) && fs::file_size(path_, ec) > 0;
  OpenOutcome outcome = exists ? openDatabase(path_.string(), Pass::Verify, Load::Replace) : OpenOutcome::Ready;
  closeDatabase();
  if (outcome == OpenOutcome::Newer) {
    removeOwnSideFiles();
    saving_ = PrefSaving::NewerVersion;
    loadedFromFile_ = true;
    warn(path_.string() + " is from a newer version of the game (" + openError_ +
         "); it is left as it is, its values are shown read-only and this run's progress is not saved to it");
    return;
  }
  if (outcome == OpenOutcome::Damaged && refuseForeign_) {
    // A path given by hand may be a typing slip onto someone's file: never move it.
    removeOwnSideFiles();
    entries_.clear();
    refusal_ = "\"" + path_.string() + "\" is not a preference store of this game (" + openError_ + "); it is left as it is";
    return;
  }
  if (outcome == OpenOutcome::Damaged) {
    removeOwnSideFiles();
    releaseLock();
    // Rows read from a file that only carries foreign schema objects are kept.
    if (!foreignObjects_) entries_.clear();
    std::string error;
    if (const auto aside = moveAside(path_, ".damaged-", error)) {
      warn(path_.string() + " is damaged (" + openError_ + "); moved it to " + aside->string() + " and started a fresh store" +
           (entries_.empty() ? "" : " with its " + std::to_string(entries_.size()) + " usable value(s)"));
      if (!entries_.empty()) rewriteAll_ = true;
      if (!takeLock(true) && saving_ == PrefSaving::TakenByAnotherCopy) {
        entries_.clear();
        fallBackToMemory();
        return;
      }
      outcome = OpenOutcome::Ready;
    } else {
      openError_ += "; moving it aside failed: " + error;
      entries_.clear();
      warn("cannot use " + path_.string() + " (" + openError_ +
           "); the file is left as it is and the store runs from memory, changes will not be saved");
      fallBackToMemory();
      saving_ = PrefSaving::NotSaving;
      return;
    }
  }
  // A look that failed for want of writing (a hot journal to roll back, no -shm
  // to make) may still succeed through the writer; one that waited for a lock not.
  const bool locked = (openCode_ & 0xff) == SQLITE_BUSY || (openCode_ & 0xff) == SQLITE_LOCKED;
  if (outcome == OpenOutcome::Ready || (outcome == OpenOutcome::Unusable && !locked)) {
    loadedFromFile_ = exists && outcome == OpenOutcome::Ready;
    outcome = openDatabase(path_.string(), Pass::Write, rewriteAll_ ? Load::Skip : Load::Replace);
    if (outcome == OpenOutcome::Ready) loadedFromFile_ = exists;
  }
  if (outcome == OpenOutcome::Damaged && refuseForeign_) {
    closeDatabase();
    entries_.clear();
    refusal_ = "\"" + path_.string() + "\" is not a preference store of this game (" + openError_ + "); it is left as it is";
    return;
  }
  if (outcome != OpenOutcome::Ready) {
    // Readable but not writable now (read-only, disk full, locked): what the file
    // holds stays on show, and the next flushes retry.
    closeDatabase();
    removeOwnSideFiles();
    const std::string why = openError_;
    if (exists && !rewriteAll_) {
      // A read-only folder without the WAL's -shm cannot even be looked at the
      // usual way; as an immutable file it can, and nothing is written either way.
      OpenOutcome shown = OpenOutcome::Unusable;
      for (const Pass look : {Pass::Verify, Pass::Peek}) {
        entries_.clear();
        shown = openDatabase(look == Pass::Peek ? immutableUri(path_) : path_.string(), look, Load::Replace);
        closeDatabase();
        removeOwnSideFiles();
        if (shown == OpenOutcome::Ready || shown == OpenOutcome::Newer) break;
      }
      loadedFromFile_ = shown == OpenOutcome::Ready || shown == OpenOutcome::Newer;
      if (shown == OpenOutcome::Newer) {
        fallBackToMemory();
        saving_ = PrefSaving::NewerVersion;
        warn(path_.string() + " is from a newer version of the game and cannot be written; its values are shown " +
             "read-only and this run's progress is not saved to it");
        return;
      }
    }
    if (!loadedFromFile_ && !rewriteAll_) entries_.clear();
    warn("cannot write " + path_.string() + " (" + why + "); " +
         (loadedFromFile_ ? "its values are loaded read-only" : "the store runs from memory") +
         ", progress is not saved until it can be; retrying");
    fallBackToMemory();
    saving_ = PrefSaving::Retrying;
    lastReopen_ = std::chrono::steady_clock::now();
    return;
  }
  if (rewriteAll_) {
    markAllDirty();
    rewriteAll_ = false;
  }
  writable_ = true;
  persistent_ = true;
  saving_ = PrefSaving::Saving;
}

void PrefStore::fallBackToMemory() {
  closeDatabase();
  persistent_ = false;
  writable_ = false;
  if (openDatabase(":memory:", Pass::Memory, Load::Skip) != OpenOutcome::Ready) {
    // Only out of memory gets here; values still live in the map, and every
    // flush fails (and warns once) instead of pretending to save.
    warn("cannot open an in-memory database (" + openError_ + ")");
    closeDatabase();
  }
}

bool PrefStore::takeLock(bool create) {
  if (lockFd_ >= 0) return true;
  const int flags = O_RDONLY | O_CLOEXEC | (create ? O_CREAT : 0);
  lockFd_ = ::open(path_.c_str(), flags, 0644);
  if (lockFd_ < 0) return false;  // not readable, or cannot be made: the open below says why
  if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) saving_ = PrefSaving::TakenByAnotherCopy;
    ::close(lockFd_);
    lockFd_ = -1;
    return false;
  }
  return true;
}

void PrefStore::releaseLock() {
  // Closing any descriptor of the file drops SQLite's POSIX locks on it: only
  // once no connection is open.
  if (lockFd_ < 0 || db_ != nullptr) return;
  ::close(lockFd_);
  lockFd_ = -1;
}

void PrefStore::removeOwnSideFiles() {
  std::error_code ec;
  if (!hadWal_) fs::remove(withSuffix(path_, "-wal"), ec);
  if (!hadShm_) fs::remove(withSuffix(path_, "-shm"), ec);
}

bool PrefStore::fileReplaced() const {
  if (lockFd_ < 0) return false;
  struct stat held {}, now {};
  if (fstat(lockFd_, &held) != 0) return false;
  if (::stat(path_.c_str(), &now) != 0) return errno == ENOENT || errno == ENOTDIR;
  return held.st_dev != now.st_dev || held.st_ino != now.st_ino;
}

void PrefStore::markAllDirty() {
  for (EntryNode& node : entries_) markDirty(node);
}

void PrefStore::recreateFile() {
  closeDatabase();
  releaseLock();
  writable_ = false;
  persistent_ = false;
  std::error_code ec;
  // Left from the old file: its WAL must never be replayed into another.
  fs::remove(withSuffix(path_, "-wal"), ec);
  fs::remove(withSuffix(path_, "-shm"), ec);
  std::string kept;
  if (fs::exists(path_, ec)) {
    std::string error;
    if (const auto aside = moveAside(path_, ".replaced-", error)) kept = "; the file found there is kept as " + aside->string();
    else kept = "; the file found there cannot be moved (" + error + ")";
  }
  warn(path_.string() + " was deleted or replaced while the game ran; writing every value to a new store there" + kept);
  rewriteAll_ = true;
  loadedFromFile_ = false;
  fs::create_directories(path_.parent_path(), ec);
  if (takeLock(true)) {
    hadWal_ = hadShm_ = false;
    if (openDatabase(path_.string(), Pass::Write, Load::Skip) == OpenOutcome::Ready) {
      markAllDirty();
      rewriteAll_ = false;
      writable_ = true;
      persistent_ = true;
      saving_ = PrefSaving::Saving;
      return;
    }
    closeDatabase();
  }
  fallBackToMemory();
  saving_ = PrefSaving::Retrying;
  lastReopen_ = std::chrono::steady_clock::now();
}

void PrefStore::reopenForWriting(int busyTimeoutMs) {
  lastReopen_ = std::chrono::steady_clock::now();
  std::error_code ec;
  if (fs::path parent = path_.parent_path(); !fs::is_directory(parent, ec)) fs::create_directories(parent, ec);
  closeDatabase();  // the stand-in in memory; every failure below makes a new one
  const bool hadLock = lockFd_ >= 0;
  if (hadLock && fileReplaced()) {
    // The file read at start went away while it could not be written.
    recreateFile();
    return;
  }
  if (!takeLock(true)) {
    fallBackToMemory();
    return;
  }
  if (!hadLock) {
    hadWal_ = fs::exists(withSuffix(path_, "-wal"), ec);
    hadShm_ = fs::exists(withSuffix(path_, "-shm"), ec);
  }
  // Memory holds the truth for every key it has; keys it never read are read now.
  const Load load = rewriteAll_ || loadedFromFile_ || clearPending_ ? Load::Skip : Load::MissingOnly;
  // While the game runs, a locked file may hold up a frame no longer than a flush would.
  openBusyTimeoutMs_ = busyTimeoutMs;
  const OpenOutcome outcome = openDatabase(path_.string(), Pass::Write, load);
  openBusyTimeoutMs_ = kPrefOpenBusyTimeoutMs;
  if (outcome != OpenOutcome::Ready) {
    // Damaged or not: this run never moves a file it could not write at start.
    closeDatabase();
    removeOwnSideFiles();
    fallBackToMemory();
    flushError_ = "reopening: " + openError_;
    return;
  }
  if (rewriteAll_) markAllDirty();
  rewriteAll_ = false;
  loadedFromFile_ = true;
  writable_ = true;
  persistent_ = true;
  saving_ = PrefSaving::Saving;
  note("can write " + path_.string() + " again");
}

PrefStore::OpenOutcome PrefStore::openDatabase(const std::string& name, Pass pass, Load load) {
  needsMigration_ = false;
  foreignObjects_ = false;
  openError_.clear();
  openCode_ = SQLITE_OK;
  const bool readOnly = pass == Pass::Verify || pass == Pass::Peek;
  const int kFlags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                     (pass == Pass::Peek ? SQLITE_OPEN_URI : 0) | SQLITE_OPEN_NOMUTEX;
  detail::recycleSqliteMemory();
  if (const int rc = sqlite3_open_v2(name.c_str(), &db_, kFlags, nullptr); rc != SQLITE_OK) {
    return classify(rc, "opening");
  }
  sqlite3_extended_result_codes(db_, 1);
  // The file may come from anywhere: no schema-defined code runs with our rights.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_set_authorizer(db_, &PrefStore::authorize, nullptr);
  // Until the file proves to be ours, closing must not checkpoint into it or
  // remove its WAL: a damaged store is moved aside exactly as it was found.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_busy_timeout(db_, openBusyTimeoutMs_);

  bool needsTable = false;
  OpenOutcome outcome = pass == Pass::Memory ? OpenOutcome::Ready : checkIntegrity();
  if (outcome == OpenOutcome::Ready) outcome = inspectSchema(needsTable);
  if (readOnly) {
    // Rows are read even from a newer or code-carrying file: they are shown
    // read-only, or carried into a fresh store.
    const bool readable = outcome == OpenOutcome::Ready || outcome == OpenOutcome::Newer ||
                          (outcome == OpenOutcome::Damaged && foreignObjects_);
    if (readable && !needsTable) {
      const std::string why = openError_;
      const OpenOutcome loaded = loadRows(load);
      if (loaded != OpenOutcome::Ready) {
        foreignObjects_ = false;
        return loaded;
      }
      openError_ = why;
    }
    return outcome;
  }
  if (outcome == OpenOutcome::Newer) return OpenOutcome::Newer;
  if (outcome == OpenOutcome::Ready && pass == Pass::Write) outcome = configure();
  if (outcome == OpenOutcome::Ready && needsTable) outcome = createTable();
  if (outcome == OpenOutcome::Ready && needsMigration_) outcome = migrateTable();
  if (outcome == OpenOutcome::Ready && !needsTable) outcome = loadRows(load);
  if (outcome == OpenOutcome::Ready) outcome = prepareStatements();
  if (outcome != OpenOutcome::Ready) return outcome;
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  sqlite3_busy_timeout(db_, kPrefFlushBusyTimeoutMs);
  return OpenOutcome::Ready;
}

int PrefStore::authorize(void*, int action, const char*, const char*, const char*, const char* triggerOrView) {
  // Statements of our own only: nothing compiled from a trigger or view in the
  // file, and no other database attached.
  if (triggerOrView != nullptr) return SQLITE_DENY;
  if (action == SQLITE_ATTACH) return SQLITE_DENY;
  return SQLITE_OK;
}

PrefStore::OpenOutcome PrefStore::configure() {
  ScopedStatement journal(db_, "PRAGMA journal_mode=WAL");
  if (journal.prepareResult() != SQLITE_OK) return classify(journal.prepareResult(), "setting the journal mode");
  const int rc = sqlite3_step(journal.get());
  if (rc != SQLITE_ROW) return classify(rc, "setting the journal mode");
  if (const std::string mode = columnText(journal.get(), 0); mode != "wal") {
    // Still atomic through the rollback journal, only slower; keep going.
    warn(path_.string() + " cannot use WAL (journal mode is " + mode + "); saving may be slower");
  }
  if (const int sync = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr); sync != SQLITE_OK) {
    return classify(sync, "setting synchronous");
  }
  return OpenOutcome::Ready;
}

PrefStore::OpenOutcome PrefStore::checkIntegrity() {
  ScopedStatement check(db_, "PRAGMA integrity_check");
  if (check.prepareResult() != SQLITE_OK) return classify(check.prepareResult(), "checking integrity");
  int rc = SQLITE_OK;
  // A healthy file gives the single row "ok". Otherwise there is one row per problem, and the
  // first that is more than a broken constraint ends the check.
  while ((rc = sqlite3_step(check.get())) == SQLITE_ROW) {
    const std::string verdict = columnText(check.get(), 0);
    // A row breaking a constraint is one bad row, not a damaged file: loading skips it.
    if (verdict == "ok" || verdict.starts_with("CHECK constraint failed") || verdict.starts_with("NULL value in")) {
      continue;
    }
    openError_ = "integrity check: " + oneLine(verdict);
    return OpenOutcome::Damaged;
  }
  if (rc != SQLITE_DONE) return classify(rc, "checking integrity");
  return OpenOutcome::Ready;
}

PrefStore::OpenOutcome PrefStore::inspectSchema(bool& needsTable) {
  ScopedStatement master(db_, "SELECT name, type, sql FROM sqlite_master");
  if (master.prepareResult() != SQLITE_OK) return classify(master.prepareResult(), "reading the schema");
  bool hasPrefs = false;
  bool hasOthers = false;
  std::string code;  // the first schema object that would run: a store file holds none
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(master.get())) == SQLITE_ROW) {
    const std::string name = columnText(master.get(), 0);
    const std::string type = columnText(master.get(), 1);
    std::string sql = columnText(master.get(), 2);
    for (char& c : sql) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool virtualTable = type == "table" && sql.starts_with("create virtual");
    if (name == "prefs" && type == "table" && !virtualTable) {
      needsMigration_ = columnText(master.get(), 2) != kPrefSchema;
      hasPrefs = true;
    } else if (name == "prefs") {
      openError_ = "its prefs entry is not a table";
      return OpenOutcome::Damaged;
    } else if (type == "index" && name.starts_with("sqlite_autoindex_")) {
      continue;  // a key's own index
    } else if (type == "table" && !virtualTable) {
      hasOthers = true;  // data of its own (an old prefs table kept by a rebuild): never read
    } else if (code.empty()) {
      code = (virtualTable ? std::string("virtual table") : type) + " " + shownKey(name);
    }
  }
  if (rc != SQLITE_DONE) return classify(rc, "reading the schema");
  if (hasPrefs) {
    ScopedStatement columns(db_, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid");
    if (columns.prepareResult() != SQLITE_OK) return classify(columns.prepareResult(), "reading the schema");
    std::string names;
    while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) names += columnText(columns.get(), 0) + ",";
    if (rc != SQLITE_DONE) return classify(rc, "reading the schema");
    constexpr std::string_view kColumns = "key,kind,value,";
    if (names != kColumns) {
      if (names.starts_with(kColumns)) {
        // Our columns and more: a later version of the game added some.
        openError_ = "its prefs table has columns this version does not know";
        return OpenOutcome::Newer;
      }
      openError_ = "its prefs table has another schema";
      return OpenOutcome::Damaged;
    }
  }
  if (!hasPrefs && hasOthers) {
    openError_ = "it is a database of something else: no prefs table";
    return OpenOutcome::Damaged;
  }
  if (!code.empty()) {
    foreignObjects_ = hasPrefs;
    openError_ = "it holds a " + code + ", and a store file holds no code";
    return OpenOutcome::Damaged;
  }
  ScopedStatement version(db_, "PRAGMA user_version");
  if (version.prepareResult() != SQLITE_OK) return classify(version.prepareResult(), "reading the schema version");
  if ((rc = sqlite3_step(version.get())) != SQLITE_ROW) return classify(rc, "reading the schema version");
  if (const int v = sqlite3_column_int(version.get(), 0); v > kPrefStoreVersion) {
    openError_ = "schema version " + std::to_string(v) + ", this version knows " + std::to_string(kPrefStoreVersion);
    return OpenOutcome::Newer;
  }
  needsTable = !hasPrefs;
  return OpenOutcome::Ready;
}

PrefStore::OpenOutcome PrefStore::createTable() {
  // SQLite needs a terminated string, which a string_view does not promise. The text is stored as
  // given, so the next opening finds it equal to kPrefSchema.
  const std::string create(kPrefSchema);
  if (const int made = sqlite3_exec(db_, create.c_str(), nullptr, nullptr, nullptr); made != SQLITE_OK) {
    return classify(made, "creating the prefs table");
  }
  return OpenOutcome::Ready;
}

PrefStore::OpenOutcome PrefStore::migrateTable() {
  // The old table stays in the file under another name: rows it held that the
  // store cannot take are kept there, not lost.
  const std::string old = "prefs_before_" + timestamp();
  // The rename comes first to free the name prefs, and one transaction covers everything, so a
  // failure leaves the old table in place. The quotes are needed because the timestamp contains a
  // hyphen. Rows that break a constraint are passed over by OR IGNORE; number ranges are left to
  // loadRows.
  const std::string sql = "BEGIN IMMEDIATE; ALTER TABLE prefs RENAME TO \"" + old + "\"; " + std::string(kPrefSchema) +
                          "; INSERT OR IGNORE INTO prefs(key, kind, value) SELECT key, kind, value FROM \"" + old +
                          "\" WHERE typeof(key) = 'text' AND kind IN ('int', 'float') AND value IS NOT NULL; COMMIT";
  if (const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); rc != SQLITE_OK) {
    // Classified before the rollback, which would replace the error message on the connection.
    // Autocommit reads 0 while the transaction is still open; some errors have ended it already.
    const OpenOutcome outcome = classify(rc, "rebuilding the prefs table");
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return outcome;
  }
  needsMigration_ = false;
  warn("the prefs table of " + path_.string() + " had another form; its usable rows are kept in a rebuilt table and " +
       "the old one stays in the file as " + old);
  return OpenOutcome::Ready;
}

namespace {
constexpr std::size_t kSpareNodes = 16;
constexpr std::size_t kSpareKeyChars = 47;  ///< longer keys still allocate their text
}  // namespace

PrefStore::PrefStore() {
  // Room for sixteen changed keys, so the first frames that write do not grow the list.
  dirtyKeys_.reserve(kSpareNodes);
  spareNodes_.reserve(kSpareNodes);
  std::string key;
  key.reserve(kSpareKeyChars);
  for (std::size_t i = 0; i < kSpareNodes; ++i) {
    key.assign(1, char(i));  // the map is empty: these never meet a real key
    // A map node can only be made by a map, so each is inserted and taken straight out again. The
    // key buffer is reserved afterwards on the node's own string, since a copied string does not
    // take over spare capacity.
    spareNodes_.push_back(entries_.extract(entries_.emplace(key, detail::PrefEntry{}).first));
    spareNodes_.back().key().reserve(kSpareKeyChars);
  }
}

PrefStore::EntryMap::iterator PrefStore::newEntry(std::string_view key) {
  // The key must not be in the map yet; setInt and setFloat look it up first. Sixteen new keys
  // reuse spare nodes, and later ones allocate as usual, because used nodes never return to the
  // pool.
  if (spareNodes_.empty()) return entries_.emplace(std::string(key), detail::PrefEntry{}).first;
  EntryMap::node_type node = std::move(spareNodes_.back());
  spareNodes_.pop_back();
  node.key().assign(key);
  node.mapped() = detail::PrefEntry{};
  return entries_.insert(std::move(node)).position;
}

PrefStore::OpenOutcome PrefStore::loadRows(Load load) {
  if (load == Load::Skip) return OpenOutcome::Ready;
  if (load == Load::Replace) {
    entries_.clear();
    dirtyKeys_.clear();
  }
  ScopedStatement rows(db_, "SELECT key, kind, value FROM prefs");
  if (rows.prepareResult() != SQLITE_OK) return classify(rows.prepareResult(), "reading the values");
  sqlite3_stmt* row = rows.get();
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(row)) == SQLITE_ROW) {
    if (sqlite3_column_type(row, 0) != SQLITE_TEXT) {
      warn("skipped a row of " + path_.string() + " whose key is not text");
      continue;
    }
    std::string key = columnText(row, 0);
    const std::string kind = columnText(row, 1);
    const int valueType = sqlite3_column_type(row, 2);
    detail::PrefEntry entry;
    bool usable = false;
    if (kind == kIntKind && valueType == SQLITE_INTEGER) {
      const sqlite3_int64 v = sqlite3_column_int64(row, 2);
      usable = v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
      entry.kind = PrefKind::Int;
      entry.intValue = static_cast<std::int32_t>(v);
    } else if (kind == kFloatKind && (valueType == SQLITE_FLOAT || valueType == SQLITE_INTEGER)) {
      const double v = sqlite3_column_double(row, 2);
      usable = std::isinf(v) || std::fabs(v) <= static_cast<double>(FLT_MAX);
      entry.kind = PrefKind::Float;
      entry.floatValue = static_cast<float>(v);
    }
    if (!usable) {
      const std::string value = valueType == SQLITE_BLOB ? "a blob" : "\"" + columnText(row, 2) + "\"";
      warn("skipped key " + shownKey(key) + " of " + path_.string() + ": kind \"" + kind + "\" with value " +
           value + " is not a 32-bit int or float");
      continue;
    }
    entries_.emplace(std::move(key), entry);  // MissingOnly: a key held in memory keeps its value
  }
  if (rc != SQLITE_DONE) return classify(rc, "reading the values");
  entries_.reserve(entries_.size() + spareNodes_.size());  // the spare nodes' keys will need buckets
  return OpenOutcome::Ready;
}

PrefStore::OpenOutcome PrefStore::prepareStatements() {
  const std::pair<sqlite3_stmt**, std::string_view> statements[] = {
      {&begin_, "BEGIN IMMEDIATE"},
      {&upsert_,
       "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
       "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
      {&clear_, "DELETE FROM prefs"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
  };
  // SQLite resolves table and column names while preparing, so prefs must exist by now. If one
  // statement fails, those already made stay in their members until closeDatabase finalizes them.
  for (const auto& [statement, sql] : statements) {
    const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      statement, nullptr);
    if (rc != SQLITE_OK) return classify(rc, "preparing statements");
  }
  return OpenOutcome::Ready;
}

PrefStore::OpenOutcome PrefStore::classify(int code, std::string_view during) {
  openCode_ = code;
  openError_ = std::string(during) + ": " + sqlite3_errstr(code);
  if (db_ != nullptr && sqlite3_errcode(db_) == code) {
    if (const std::string detail = sqlite3_errmsg(db_); detail != sqlite3_errstr(code)) openError_ += ", " + detail;
  }
  switch (code & 0xff) {
    // The file may well be healthy: it is locked, read-only or the disk is in
    // trouble. Moving it aside would throw good progress away.
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT:
    case SQLITE_PROTOCOL:
      return OpenOutcome::Unusable;
    case SQLITE_CANTOPEN: {
      // A file we may not read is somebody's, not damage.
      std::error_code ec;
      return !path_.empty() && fs::exists(path_, ec) && access(path_.c_str(), R_OK | W_OK) == 0
                 ? OpenOutcome::Damaged
                 : OpenOutcome::Unusable;
    }
    default:  // not a database, corrupt, unusable schema
      return OpenOutcome::Damaged;
  }
}

void PrefStore::closeDatabase() {
  // Statements go before the connection they belong to. Null is accepted by both calls and the
  // pointers are reset, so this may run twice or after a half-finished opening.
  for (sqlite3_stmt** statement : {&begin_, &upsert_, &clear_, &commit_, &rollback_}) {
    sqlite3_finalize(*statement);
    *statement = nullptr;
  }
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

PrefStore::~PrefStore() {
  if (Prefs::bound() == this) Prefs::bind(nullptr);
  if (dirty()) {
    // Quitting: worth waiting longer for a lock than a frame can.
    const std::size_t unsaved = dirtyKeys_.size();
    const bool clear = clearPending_;
    if (saveNow(kPrefCloseBusyTimeoutMs) == FlushResult::Failed) {
      warn("closing with " + std::to_string(unsaved) + " unsaved change(s)" + (clear ? " and a clear" : "") +
           " that could not be written; they are lost");
    }
  }
  closeDatabase();
  releaseLock();
}

// ---- reads and writes --------------------------------------------------------

std::int32_t PrefStore::getInt(std::string_view key, std::int32_t fallback) const {
  const auto it = entries_.find(key);
  // Kinds are not converted: a key holding 2.0f gives the fallback here, although hasKey reports
  // it.
  return it != entries_.end() && it->second.kind == PrefKind::Int ? it->second.intValue : fallback;
}

float PrefStore::getFloat(std::string_view key, float fallback) const {
  const auto it = entries_.find(key);
  return it != entries_.end() && it->second.kind == PrefKind::Float ? it->second.floatValue : fallback;
}

bool PrefStore::hasKey(std::string_view key) const { return entries_.find(key) != entries_.end(); }

void PrefStore::setInt(std::string_view key, std::int32_t value) {
  auto it = entries_.find(key);
  // A new key is marked dirty whatever its value, so storing 0 under an absent key still creates a
  // row.
  if (it == entries_.end()) {
    it = newEntry(key);
  } else if (it->second.kind == PrefKind::Int && it->second.intValue == value) {
    return;  // unchanged: nothing to save
  }
  it->second.kind = PrefKind::Int;
  it->second.intValue = value;
  markDirty(*it);
}

void PrefStore::setFloat(std::string_view key, float value) {
  if (std::isnan(value)) {
    // Warned once per store, so a caller that passes NaN each frame does not flood the log.
    if (!warnedNan_) {
      warn("refused NaN for key " + shownKey(key) + " (the store cannot hold it); the key keeps its value");
      warnedNan_ = true;
    }
    return;
  }
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    it = newEntry(key);
  } else if (it->second.kind == PrefKind::Float &&
             std::bit_cast<std::uint32_t>(it->second.floatValue) == std::bit_cast<std::uint32_t>(value)) {
    return;  // unchanged (bit for bit, so 0.0 and -0.0 stay apart)
  }
  it->second.kind = PrefKind::Float;
  it->second.floatValue = value;
  markDirty(*it);
}

void PrefStore::deleteAll() {
  // The dirty list points into the map's nodes, so the two must be emptied together or the next
  // flush would follow dangling pointers.
  entries_.clear();
  dirtyKeys_.clear();
  // Always clear the file, even when memory was empty: rows skipped on load go too.
  clearPending_ = true;
}

void PrefStore::markDirty(EntryNode& node) {
  // The flag keeps a node on the list once. A key set five times in a frame gives one upsert,
  // carrying the last value, because the flush reads the entry and not a recorded change.
  if (node.second.dirty) return;
  node.second.dirty = true;
  dirtyKeys_.push_back(&node);
}

void PrefStore::markClean() {
  for (EntryNode* node : dirtyKeys_) node->second.dirty = false;
  dirtyKeys_.clear();  // keeps its capacity: no allocation next frame
  clearPending_ = false;
}

// ---- flushing ------------------------------------------------------------------

#ifdef __EMSCRIPTEN__
// The page copies the store's folder into IndexedDB (web/shell.js); a run without it keeps memory only.
EM_JS(void, persistInBrowser, (), {
  if (Module["persistStore"]) Module["persistStore"]();
});
#endif

PrefSaving PrefStore::saving() const {
  // A commit that fails on a writable file is retried like a file that could not be opened.
  return saving_ == PrefSaving::Saving && failing_ ? PrefSaving::Retrying : saving_;
}

FlushResult PrefStore::flush() {
  if (!dirty()) return FlushResult::Clean;
  if (saving_ == PrefSaving::Retrying && !writable_ &&
      std::chrono::steady_clock::now() - lastReopen_ >= std::chrono::milliseconds(kPrefReopenIntervalMs)) {
    reopenForWriting(kPrefFlushBusyTimeoutMs);
  }
  if (writable_ && fileReplaced()) recreateFile();
  if (saving_ == PrefSaving::Saving && commitChanges()) {
    markClean();
#ifdef __EMSCRIPTEN__
    if (persistent_) persistInBrowser();
#endif
    if (failing_) {
      failing_ = false;
      note("saved to " + (persistent_ ? path_.string() : std::string("memory")) + " again after failed attempts");
    }
    return FlushResult::Saved;
  }
  if (!failing_) {
    failing_ = true;
    std::string why = flushError_;
    bool retried = true;
    switch (saving_) {
      case PrefSaving::Saving: break;
      case PrefSaving::Retrying: if (why.empty()) why = "the file cannot be written"; break;
      case PrefSaving::NewerVersion: why = "it is from a newer version of the game"; retried = false; break;
      case PrefSaving::NotSaving: why = "no file can be used there"; retried = false; break;
      case PrefSaving::TakenByAnotherCopy: why = "another copy of the game holds it"; retried = false; break;
    }
    warn("could not save " + std::to_string(dirtyKeys_.size()) + " changed key(s)" +
         (clearPending_ ? " and a clear" : "") + " to " + (path_.empty() ? std::string("memory") : path_.string()) +
         " (" + why + "); they stay in memory" + (retried ? " and every frame retries" : " for this run"));
  }
  return FlushResult::Failed;
}

FlushResult PrefStore::saveNow(int busyTimeoutMs) {
  if (saving_ == PrefSaving::Retrying && !writable_ && dirty()) reopenForWriting(busyTimeoutMs);
  if (writable_) sqlite3_busy_timeout(db_, busyTimeoutMs);
  const FlushResult result = flush();
  if (writable_) {
    // The commits are in the WAL; a checkpoint syncs them into the file itself.
    if (result != FlushResult::Failed) {
      (void)sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    sqlite3_busy_timeout(db_, kPrefFlushBusyTimeoutMs);
  }
  return result;
}

bool PrefStore::commitChanges() {
  if (db_ == nullptr) {
    flushError_ = "no database";
    return false;
  }
  // A statement the authorizer refused (a trigger added to the file) never runs,
  // so it never sees the schema change again: a read of the schema makes it look.
  if (failing_) (void)sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (run(begin_) != SQLITE_DONE) return failCommit("starting the transaction");
  if (clearPending_ && run(clear_) != SQLITE_DONE) return failCommit("clearing");
  for (EntryNode* node : dirtyKeys_) {
    const std::string& key = node->first;
    const detail::PrefEntry& entry = node->second;
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (entry.kind == PrefKind::Int) {
      sqlite3_bind_text(upsert_, 2, kIntKind, -1, SQLITE_STATIC);
      sqlite3_bind_int(upsert_, 3, entry.intValue);
    } else {
      sqlite3_bind_text(upsert_, 2, kFloatKind, -1, SQLITE_STATIC);
      sqlite3_bind_double(upsert_, 3, static_cast<double>(entry.floatValue));
    }
    const int rc = run(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (rc != SQLITE_DONE) return failCommit("writing a key");
  }
  if (run(commit_) != SQLITE_DONE) return failCommit("committing");
  return true;
}

bool PrefStore::failCommit(std::string_view during) {
  // The message is copied before the rollback, which would overwrite it. When BEGIN itself failed
  // no transaction is open, and the autocommit test skips a ROLLBACK that would only raise another
  // error.
  flushError_ = std::string(during) + ": " + sqlite3_errmsg(db_);
  // Some errors roll back on their own; roll back the rest so nothing half-done stays.
  if (sqlite3_get_autocommit(db_) == 0) run(rollback_);

  return false;
}

}  // namespace mp

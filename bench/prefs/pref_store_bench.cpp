// A frame's flush of 20 changed keys through PrefStore against the bare minimum
// that writes the same 20 rows: one prepared-statement transaction on a file
// with the same pragmas. Both run interleaved in one loop, so the machine and
// the file system are the same for both; the "ratio" counter is store / bare
// (goal: at most 1.2x). One thread: the store is main-thread only.

#include "engine/prefs/pref_store.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// Keys changed per frame: a busy frame of the game (a win writes about this many).
constexpr int kKeysPerFrame = 20;

fs::path scratchFolder() {
  std::string pattern = (fs::temp_directory_path() / "motorpool-prefs-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::perror("mkdtemp");
  return pattern;
}

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "bench_prefs: %s: %s\n", what, sqlite3_errmsg(db));
    std::abort();
  }
}

/// The baseline: the same rows through hand-held prepared statements.
class BareWriter {
 public:
  explicit BareWriter(const fs::path& file) {
    // Opened as the store opens its file: no per-connection mutex (main thread only).
    constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    check(sqlite3_open_v2(file.c_str(), &db_, kFlags, nullptr), db_, "open");
    check(sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), db_, "wal");
    check(sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr), db_, "synchronous");
    check(sqlite3_exec(db_, std::string(mp::kPrefSchema).c_str(), nullptr, nullptr, nullptr), db_, "schema");
    prepare(&begin_, "BEGIN IMMEDIATE");
    prepare(&upsert_,
            "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
            "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
    prepare(&commit_, "COMMIT");
  }
  BareWriter(const BareWriter&) = delete;
  BareWriter& operator=(const BareWriter&) = delete;
  ~BareWriter() {
    for (sqlite3_stmt* s : {begin_, upsert_, commit_}) sqlite3_finalize(s);
    sqlite3_close(db_);
  }

  void frame(const std::vector<std::string>& keys, int n) {
    step(begin_);
    for (int i = 0; i < kKeysPerFrame; ++i) {
      const std::string& key = keys[static_cast<std::size_t>(i)];
      sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      if (i % 2 == 0) {
        sqlite3_bind_text(upsert_, 2, "int", -1, SQLITE_STATIC);
        sqlite3_bind_int(upsert_, 3, n + i);
      } else {
        sqlite3_bind_text(upsert_, 2, "float", -1, SQLITE_STATIC);
        sqlite3_bind_double(upsert_, 3, static_cast<double>(static_cast<float>(n + i) * 0.25f));
      }
      step(upsert_);
    }
    step(commit_);
  }

 private:
  void prepare(sqlite3_stmt** statement, const char* sql) {
    check(sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr), db_, sql);
  }
  void step(sqlite3_stmt* statement) {
    check(sqlite3_step(statement), db_, sqlite3_sql(statement));
    sqlite3_reset(statement);
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
};

void storeFrame(mp::PrefStore& store, const std::vector<std::string>& keys, int n) {
  for (int i = 0; i < kKeysPerFrame; ++i) {
    const std::string& key = keys[static_cast<std::size_t>(i)];
    if (i % 2 == 0) store.setInt(key, n + i);
    else store.setFloat(key, static_cast<float>(n + i) * 0.25f);
  }
  if (store.flush() != mp::FlushResult::Saved) {
    std::fprintf(stderr, "bench_prefs: flush failed\n");
    std::abort();
  }
}

void BM_Flush20ChangedKeysVsBareTransaction(benchmark::State& state) {
  const fs::path folder = scratchFolder();
  std::vector<std::string> keys;
  for (int i = 0; i < kKeysPerFrame; ++i) keys.push_back("Parking Mode citynormalFalse" + std::to_string(i));
  {
    auto store = mp::PrefStore::openFile(folder / "store.db");
    BareWriter bare(folder / "bare.db");
    storeFrame(*store, keys, 0);
    bare.frame(keys, 0);

    Clock::duration storeTime{};
    Clock::duration bareTime{};
    int n = 1;
    for (auto _ : state) {
      // Alternate which goes first, so neither profits from the other's warm-up.
      const bool storeFirst = n % 2 == 0;
      for (int turn = 0; turn < 2; ++turn) {
        const auto start = Clock::now();
        if ((turn == 0) == storeFirst) {
          storeFrame(*store, keys, n);
          storeTime += Clock::now() - start;
        } else {
          bare.frame(keys, n);
          bareTime += Clock::now() - start;
        }
      }
      ++n;
    }
    const double iterations = static_cast<double>(state.iterations());
    const double storeNs = std::chrono::duration<double, std::nano>(storeTime).count();
    const double bareNs = std::chrono::duration<double, std::nano>(bareTime).count();
    state.counters["store_us"] = storeNs / iterations / 1000.0;
    state.counters["bare_us"] = bareNs / iterations / 1000.0;
    state.counters["ratio"] = storeNs / bareNs;
    state.counters["goal"] = 1.2;
    state.SetLabel("flush of 20 changed keys vs a bare prepared-statement transaction, same file settings; 1 thread");
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
}
BENCHMARK(BM_Flush20ChangedKeysVsBareTransaction)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();

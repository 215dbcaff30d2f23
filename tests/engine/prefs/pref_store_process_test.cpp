// Persistence across processes, and a writer killed at random moments: it loses
// at most the frame it was in, and the file always holds a whole frame prefix.

#include "engine/prefs/pref_store.h"

#include "prefs_test_support.h"

#include <sqlite3.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <thread>
#include <vector>

namespace mp {
namespace {

namespace fs = std::filesystem;
using test::RawDb;
using test::StoredRow;
using test::TempDir;
using Rows = std::map<std::string, StoredRow>;

/// A setting for a long run of a harness test: `name` from the environment, else `fallback`.
int setting(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

/// Waits for a child and returns its exit code, or -signal when it was killed.
int waitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST(PrefStoreProcess, ValuesWrittenByOneProcessAreReadByTheNext) {
  TempDir dir;
  const fs::path file = dir / "prefs.db";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    {
      auto store = PrefStore::openFile(file);
      store->setInt("Coins", 14000);
      store->setFloat("Minutes3", 2.0f);
      if (store->flush() != FlushResult::Saved) _exit(1);
      store->setInt("Level1", 3);  // left to the final flush on close
    }
    _exit(0);
  }
  ASSERT_EQ(waitFor(pid), 0);
  auto store = PrefStore::openFile(file);
  EXPECT_EQ(store->getInt("Coins"), 14000);
  EXPECT_EQ(store->getFloat("Minutes3"), 2.0f);
  EXPECT_EQ(store->getInt("Level1"), 3);
}

// The writer's frames. Frame f sets "frame" = f and "half" = f / 2, sets counter
// key i to f when i + 1 divides f, and starts by clearing everything when
// kClearEvery divides f. So the state after frame F is known for every F.
constexpr int kCounters = 20;
constexpr int kClearEvery = 50;

std::string counterKey(int i) { return "k" + std::to_string(i); }

void applyFrame(PrefStore& store, std::int32_t frame, const std::vector<std::string>& keys) {
  if (frame % kClearEvery == 0) store.deleteAll();
  store.setInt("frame", frame);
  store.setFloat("half", static_cast<float>(frame) * 0.5f);
  for (int i = 0; i < kCounters; ++i) {
    if (frame % (i + 1) == 0) store.setInt(keys[static_cast<std::size_t>(i)], frame);
  }
}

Rows stateAfter(std::int32_t frame) {
  Rows rows;
  if (frame == 0) return rows;
  const std::int32_t lastClear = frame / kClearEvery * kClearEvery;
  rows["frame"] = test::intRow(frame);
  rows["half"] = test::floatRow(static_cast<float>(frame) * 0.5f);
  for (int i = 0; i < kCounters; ++i) {
    const std::int32_t last = frame / (i + 1) * (i + 1);  // last frame that wrote the key
    if (last >= 1 && last >= lastClear) rows[counterKey(i)] = test::intRow(last);
  }
  return rows;
}

/// The child: plays frames until killed, reporting each frame once it is saved.
[[noreturn]] void runWriter(const fs::path& file, int reportFd) {
  std::vector<std::string> keys;
  for (int i = 0; i < kCounters; ++i) keys.push_back(counterKey(i));
  auto store = PrefStore::openFile(file);
  if (!store->persistent()) _exit(2);
  for (std::int32_t frame = store->getInt("frame") + 1;; ++frame) {
    applyFrame(*store, frame, keys);
    if (store->flush() != FlushResult::Saved) _exit(3);
    if (write(reportFd, &frame, sizeof frame) != sizeof frame) _exit(4);
  }
}

/// Every frame number the writer reported, in order.
std::vector<std::int32_t> readReports(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  std::vector<std::int32_t> frames(bytes.size() / sizeof(std::int32_t));
  if (!frames.empty()) std::memcpy(frames.data(), bytes.data(), frames.size() * sizeof(std::int32_t));
  return frames;
}

TEST(PrefStoreProcess, AWriterKilledAtRandomMomentsLosesAtMostItsLastFrameAndNeverDamagesTheFile) {
  const int kills = setting("MP_STORE_KILLS", 200);
  constexpr int kMaxLifeMicroseconds = 4000;
  TempDir dir;
  const fs::path file = dir / "prefs.db";
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> life(0, kMaxLifeMicroseconds);

  std::int32_t stored = 0;  // the frame the file held after the previous kill
  int killsMidRun = 0;
  for (int kill = 0; kill < kills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(report[0]);
      runWriter(file, report[1]);
    }
    close(report[1]);
    // Every fourth kill may land anywhere, start-up included; the others land
    // once the writer is saving frames, however slow the machine is today: the
    // wait has no time limit (a writer that dies ends it too).
    if (kill % 4 != 0) {
      pollfd firstFrame{report[0], POLLIN, 0};
      while (poll(&firstFrame, 1, -1) < 0 && errno == EINTR) {
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(life(random)));
    ::kill(pid, SIGKILL);
    ASSERT_EQ(waitFor(pid), -SIGKILL) << "the writer stopped on its own";
    const std::vector<std::int32_t> reports = readReports(report[0]);
    close(report[0]);

    // Saved frames are never lost; only the frame in flight may or may not be there.
    const std::int32_t lastSaved = reports.empty() ? stored : reports.back();
    RawDb raw(file);
    ASSERT_EQ(raw.text("PRAGMA integrity_check"), "ok");
    if (!raw.text("SELECT 1 FROM sqlite_master WHERE name = 'prefs'")) {
      ASSERT_EQ(lastSaved, 0) << "the table went away";
      continue;  // killed before the store had created its table
    }
    const Rows rows = raw.rows();
    const auto frameRow = rows.find("frame");
    const std::int32_t now = frameRow == rows.end() ? 0 : static_cast<std::int32_t>(frameRow->second.value);
    ASSERT_GE(now, lastSaved);
    ASSERT_LE(now, lastSaved + 1);
    ASSERT_EQ(rows, stateAfter(now)) << "frame " << now << " is not whole";
    stored = now;
    if (!reports.empty()) ++killsMidRun;
  }
  // Guards the test itself: most kills must have landed while frames were being
  // saved, which the wait above gives at any speed.
  EXPECT_GE(killsMidRun, kills * 3 / 4);
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("prefs.db.damaged")) << entry.path();
  }
}

// ---- a kill at every single write, sync and truncate -------------------------

/// The default VFS, with a SIGKILL just before the n-th write, sync or
/// truncate of any of the store's files (counted from when it is installed).
namespace killer {
sqlite3_vfs* real = nullptr;
sqlite3_vfs vfs{};
sqlite3_io_methods methods{};
long operations = 0;
long killAt = 0;

struct File {
  sqlite3_file base;  ///< first: SQLite sees a File as a sqlite3_file
  sqlite3_file* inner;
};

void tick() {
  if (++operations == killAt) raise(SIGKILL);
}
sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner; }

int close(sqlite3_file* f) {
  const int rc = inner(f)->pMethods ? inner(f)->pMethods->xClose(inner(f)) : SQLITE_OK;
  sqlite3_free(inner(f));
  return rc;
}
int read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return inner(f)->pMethods->xRead(inner(f), b, n, o); }
int write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  tick();
  return inner(f)->pMethods->xWrite(inner(f), b, n, o);
}
int truncate(sqlite3_file* f, sqlite3_int64 size) {
  tick();
  return inner(f)->pMethods->xTruncate(inner(f), size);
}
int sync(sqlite3_file* f, int flags) {
  tick();
  return inner(f)->pMethods->xSync(inner(f), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size) { return inner(f)->pMethods->xFileSize(inner(f), size); }
int lock(sqlite3_file* f, int l) { return inner(f)->pMethods->xLock(inner(f), l); }
int unlock(sqlite3_file* f, int l) { return inner(f)->pMethods->xUnlock(inner(f), l); }
int checkReserved(sqlite3_file* f, int* out) { return inner(f)->pMethods->xCheckReservedLock(inner(f), out); }
int control(sqlite3_file* f, int op, void* arg) { return inner(f)->pMethods->xFileControl(inner(f), op, arg); }
int sectorSize(sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); }
int characteristics(sqlite3_file* f) { return inner(f)->pMethods->xDeviceCharacteristics(inner(f)); }
int shmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return inner(f)->pMethods->xShmMap(inner(f), page, size, extend, out);
}
int shmLock(sqlite3_file* f, int offset, int n, int flags) { return inner(f)->pMethods->xShmLock(inner(f), offset, n, flags); }
void shmBarrier(sqlite3_file* f) { inner(f)->pMethods->xShmBarrier(inner(f)); }
int shmUnmap(sqlite3_file* f, int deleteFlag) { return inner(f)->pMethods->xShmUnmap(inner(f), deleteFlag); }

int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  auto* file = reinterpret_cast<File*>(f);
  file->base.pMethods = nullptr;
  file->inner = static_cast<sqlite3_file*>(sqlite3_malloc(real->szOsFile));
  if (file->inner == nullptr) return SQLITE_NOMEM;
  std::memset(file->inner, 0, static_cast<std::size_t>(real->szOsFile));
  const int rc = real->xOpen(real, name, file->inner, flags, outFlags);
  if (rc != SQLITE_OK) {
    sqlite3_free(file->inner);
    return rc;
  }
  file->base.pMethods = &methods;
  return SQLITE_OK;
}
int remove(sqlite3_vfs*, const char* name, int syncDir) { return real->xDelete(real, name, syncDir); }
int access(sqlite3_vfs*, const char* name, int flags, int* out) { return real->xAccess(real, name, flags, out); }
int fullPath(sqlite3_vfs*, const char* name, int n, char* out) { return real->xFullPathname(real, name, n, out); }
int randomness(sqlite3_vfs*, int n, char* out) { return real->xRandomness(real, n, out); }
int sleep(sqlite3_vfs*, int us) { return real->xSleep(real, us); }
int currentTime(sqlite3_vfs*, double* out) { return real->xCurrentTime(real, out); }
int lastError(sqlite3_vfs*, int n, char* out) { return real->xGetLastError(real, n, out); }

/// Makes the killing VFS the default; the n-th operation from now on kills the process.
void install(long n) {
  real = sqlite3_vfs_find(nullptr);
  methods = {2, &close, &read, &write, &truncate, &sync, &fileSize, &lock, &unlock, &checkReserved, &control,
             &sectorSize, &characteristics, &shmMap, &shmLock, &shmBarrier, &shmUnmap, nullptr, nullptr};
  vfs = {1, static_cast<int>(sizeof(File)), real->mxPathname, nullptr, "killer", nullptr, &open, &remove, &access,
         &fullPath, nullptr, nullptr, nullptr, nullptr, &randomness, &sleep, &currentTime, &lastError};
  operations = 0;
  killAt = n;
  sqlite3_vfs_register(&vfs, 1);
}
}  // namespace killer

/// The writer of the random-kill test, killed by its own VFS at operation `n`;
/// every tenth frame saves with a checkpoint, so syncs and the file itself are hit too.
[[noreturn]] void runWriterKilledAt(const fs::path& file, int reportFd, long n) {
  killer::install(n);
  std::vector<std::string> keys;
  for (int i = 0; i < kCounters; ++i) keys.push_back(counterKey(i));
  auto store = PrefStore::openFile(file);
  if (!store->persistent()) _exit(2);
  for (std::int32_t frame = store->getInt("frame") + 1;; ++frame) {
    applyFrame(*store, frame, keys);
    if ((frame % 10 == 0 ? store->saveNow() : store->flush()) != FlushResult::Saved) _exit(3);
    if (::write(reportFd, &frame, sizeof frame) != sizeof frame) _exit(4);
  }
}

TEST(PrefStoreProcess, AWriterKilledAtEveryWriteSyncAndTruncateLosesAtMostItsLastFrame) {
  // Operations from a fresh file on: creating it, the first frames, clears and checkpoints.
  const long operations = setting("MP_STORE_KILL_OPERATIONS", 220);
  TempDir dir;
  const fs::path file = dir / "prefs.db";
  std::int32_t stored = 0;
  long killsMidRun = 0;
  std::int32_t highest = 0;
  for (long n = 1; n <= operations; ++n) {
    SCOPED_TRACE("killed at operation " + std::to_string(n));
    // Each kill starts from the same fresh file, so operation n is the same every run.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
    stored = 0;
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(report[0]);
      runWriterKilledAt(file, report[1], n);
    }
    ::close(report[1]);
    ASSERT_EQ(waitFor(pid), -SIGKILL) << "the writer stopped on its own";
    const std::vector<std::int32_t> reports = readReports(report[0]);
    ::close(report[0]);
    const std::int32_t lastSaved = reports.empty() ? stored : reports.back();
    if (lastSaved > 0) ++killsMidRun;
    highest = std::max(highest, lastSaved);
    if (!fs::exists(file) || fs::file_size(file) == 0) {
      ASSERT_EQ(lastSaved, 0);
      continue;
    }
    RawDb raw(file);
    ASSERT_EQ(raw.text("PRAGMA integrity_check"), "ok");
    if (!raw.text("SELECT 1 FROM sqlite_master WHERE name = 'prefs'")) {
      ASSERT_EQ(lastSaved, 0) << "the table went away";
      continue;
    }
    const Rows rows = raw.rows();
    const auto frameRow = rows.find("frame");
    const std::int32_t now = frameRow == rows.end() ? 0 : static_cast<std::int32_t>(frameRow->second.value);
    ASSERT_GE(now, lastSaved);
    ASSERT_LE(now, lastSaved + 1);
    ASSERT_EQ(rows, stateAfter(now)) << "frame " << now << " is not whole";
  }
  // Guards the test itself: past start-up, kills land between saved frames,
  // through the first clear (frame 50) and checkpoints (every tenth frame).
  EXPECT_GE(killsMidRun, operations / 2);
  EXPECT_GE(highest, operations / 4);
  std::cerr << "kills: " << operations << ", after a saved frame: " << killsMidRun << ", last frame reached: " << highest << "\n";
}

// Two copies of the game, each buying and earning on one store over and over:
// a copy plays only while it holds the store, so no coin of the other is undone.
TEST(PrefStoreProcess, TwoProcessesOnOneStoreLoseNoCoinOfEachOther) {
  const int rounds = setting("MP_STORE_TWO_PROCESS_ROUNDS", 15);
  constexpr int kFramesPerRound = 20;
  TempDir dir;
  const fs::path file = dir / "prefs.db";
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  std::vector<pid_t> copies;
  for (int copy = 0; copy < 2; ++copy) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(report[0]);
      std::cerr.setstate(std::ios::failbit);  // "in use by another running copy", many times
      std::int32_t turnedAway = 0;
      const std::string own = "Bought" + std::to_string(copy);
      for (int round = 0; round < rounds; ++round) {
        std::unique_ptr<PrefStore> store;
        while ((store = PrefStore::openFile(file))->saving() == PrefSaving::TakenByAnotherCopy) {
          ++turnedAway;
          store.reset();
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (store->saving() != PrefSaving::Saving) _exit(2);
        for (int frame = 0; frame < kFramesPerRound; ++frame) {
          store->setInt("Coins", store->getInt("Coins") + 3);  // a reward,
          store->setInt("Coins", store->getInt("Coins") - 1);  // a purchase
          store->setInt(own, store->getInt(own) + 1);          // and what it bought
          if (store->flush() != FlushResult::Saved) _exit(3);
        }
      }
      if (write(report[1], &turnedAway, sizeof turnedAway) != sizeof turnedAway) _exit(4);
      _exit(0);
    }
    copies.push_back(pid);
  }
  close(report[1]);
  for (const pid_t pid : copies) EXPECT_EQ(waitFor(pid), 0);
  const std::vector<std::int32_t> turnedAway = readReports(report[0]);
  close(report[0]);
  const Rows rows = RawDb(file).rows();
  const int perCopy = rounds * kFramesPerRound;
  EXPECT_EQ(rows.at("Coins"), test::intRow(2 * perCopy * 2)) << "every reward and every purchase of both";
  EXPECT_EQ(rows.at("Bought0"), test::intRow(perCopy));
  EXPECT_EQ(rows.at("Bought1"), test::intRow(perCopy));
  // Guards the test itself: the copies did meet on the store.
  ASSERT_EQ(turnedAway.size(), 2u);
  EXPECT_GT(turnedAway[0] + turnedAway[1], 0);
}

}  // namespace
}  // namespace mp

// Hostile replay text: every bad line is refused with its line number and a
// readable message, never a crash, a hang or a value out of its range.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/input/input_recorder.h"
#include "engine/input/replay.h"

namespace mp {
namespace {

// Returns the message of the refusal and puts its line number in line. Text that parses gives -1
// and an empty message, and since no case expects line -1, an accepted bad line fails the
// comparison. Other exception types are not caught here and fail the test as well.
std::string refusal(const std::string& text, int& line) {
  try {
    (void)parseReplay(text);
  } catch (ReplayError& e) {
    line = e.line;
    return e.what();
  }
  line = -1;
  return "";
}

TEST(ReplayHostile, RefusesWhatCannotMeanAnythingWithTheLine) {
  struct Case {
    std::string text;
    int line;
    std::string message;
  };
  // The long line is 10 characters of "2 click A." plus 50000 more, so 50010 without its newline.
  // 1e39 fits a double but not a float, whose largest value is about 3.4e38. The last text is
  // built with an explicit length, because a plain C string would end at the zero byte in its
  // middle.
  const Case cases[] = {
      {"1 key Up down\n2 click A." + std::string(50000, 'b') + "\n", 2, "line is 50010 characters long, more than 4096"},
      {"1 tilt 1e300 0 0\n", 1, "x 1e300 is outside -16 to 16"},
      {"1 tilt 0 0 1e39\n", 1, "z 1e39 is outside -16 to 16"},
      {"1 drag Zone 1e300 0\n", 1, "dx 1e300 is outside -100000 to 100000"},
      {"1 drag Zone 0 nan\n", 1, "dy \"nan\" is not a number"},
      {"1 call Shop.Scale 1e39\n", 1, "argument 1e39 is beyond the range of a float"},
      {"inf key Up down\n", 1, "\"inf\" is not a time"},
      {"0 key Up down\n1e300 key Up up\n", 2, "time 1e300 is later than a run may last (1000000 s)"},
      {std::string("1 key \x01Up\0 down\n", 17), 1, "unknown key \"\\x01Up\\x00\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    int line = 0;
    std::string m = refusal(c.text, line);
    EXPECT_EQ(line, c.line);
    // Only the start of the message is compared, so a case may leave out the tail, such as the
    // hint that follows "is not a time".
    EXPECT_EQ(m.substr(0, c.message.size()), c.message) << m;
  }
}

TEST(ReplayHostile, OnlyARegularFileWithinTheLimitIsReadAsAReplay) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(MP_BINARY_DIR) / "replay_hostile_files";
  // Clears what an earlier run left behind; mkfifo fails if the path already exists.
  fs::remove_all(dir);
  fs::create_directories(dir);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  {
    // Sparse: one byte past the limit costs no disk.
    std::ofstream big(dir / "big.txt", std::ios::binary);
    // Seeking to the limit and writing one byte there gives a file of exactly kMaxReplayBytes + 1
    // bytes.
    big.seekp(std::streamoff(kMaxReplayBytes));
    big.put('\n');
  }
  struct Case {
    std::string path, says;
  };
  const Case cases[] = {
      {"/dev/zero", "is a device, not a regular file"},  // read gigabytes before the line rule applied
      {(dir / "fifo").string(), "is a FIFO, not a regular file"},  // hung the run
      {(dir / "big.txt").string(), "is larger than " + std::to_string(kMaxReplayBytes) + " bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      (void)loadReplay(c.path);
      ADD_FAILURE() << "read";
    } catch (const ReplayError& e) {
      // The file is refused as a whole, so no line is to blame and the number is 0.
      EXPECT_EQ(e.line, 0);
      EXPECT_EQ(std::string(e.what()), "\"" + c.path + "\" " + c.says);
    }
  }
}

TEST(ReplayHostile, AByteOrderMarkIsNotPartOfTheFirstTime) {
  // The literal is split after the mark because a hex escape takes as many hex digits as follow
  // it, and would swallow the 0 of "0.5".
  auto ev = parseReplay("\xEF\xBB\xBF" "0.5 key Up down\n1 tilt 16 -16 0\n");
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_DOUBLE_EQ(ev[0].time, 0.5);
  EXPECT_FLOAT_EQ(ev[1].v.y, -16.0f) << "the limits themselves are legal";
}

TEST(ReplayHostile, ARecordingToAFullDeviceSaysItFailed) {
  InputRecorder rec([](Vec2) { return std::optional<std::string>(); });
  // On Linux /dev/full opens normally and fails each write with "no space left", so the error can
  // only show up later.
  ASSERT_TRUE(rec.open("/dev/full"));
  rec.writeSeed(7);
  rec.keyEvent(Key::Up, true);
  rec.frame(0.5);
  // The failure must be known after a single frame, without waiting for finish.
  EXPECT_TRUE(rec.failed());
}

TEST(ReplayHostile, ARecordingReplacesItsPathOnlyWhenWhole) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(MP_BINARY_DIR) / "replay_hostile_record";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "rec.txt").string();
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // recorder opens the path.
  std::ofstream(path) << "an older recording\n";
  // Reads the path afresh on each call, so it shows what is there at that moment.
  auto slurp = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  {
    InputRecorder rec([](Vec2) { return std::optional<std::string>(); });
    ASSERT_TRUE(rec.open(path));
    rec.writeSeed(7);
    EXPECT_EQ(slurp(), "an older recording\n") << "written aside until finished";
    ASSERT_TRUE(rec.finish());
  }
  const std::string whole = slurp();
  EXPECT_TRUE(whole.starts_with("# input recording")) << whole;
  {
    // A file-size limit (with SIGXFSZ ignored, as the runner does) fails the write half way.
    InputRecorder rec([](Vec2) { return std::optional<std::string>(); });
    ASSERT_TRUE(rec.open(path));
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, the write
    // returns an error that the recorder can notice.
    auto old = std::signal(SIGXFSZ, SIG_IGN);
    rlimit was{};
    getrlimit(RLIMIT_FSIZE, &was);
    rlimit small = was;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without privileges.
    small.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &small);
    for (int i = 0; i < 50; ++i) {
      // Alternating down and up makes each call a change, so each one writes a line. Fifty lines
      // of at least 16 characters go well past 100 bytes.
      rec.keyEvent(Key::Up, i % 2 == 0);
      rec.frame(i * 0.1);
    }
    // The limit holds for the whole process, so it is lifted before the checks, whose own output
    // might go to a file. The recorder must still remember the failure afterwards and refuse to
    // finish.
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, old);
    EXPECT_TRUE(rec.failed());
    EXPECT_FALSE(rec.finish());
  }
  EXPECT_EQ(slurp(), whole) << "the last whole recording stays";
  // Counts the directory entries: only rec.txt may remain once the failed recorder is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no partial file beside it";
}

}  // namespace
}  // namespace mp

// Replay files: every verb parses; bad lines name their line and fault; the
// recorder's format reads back the same.

#include <gtest/gtest.h>

#include "engine/input/replay.h"

namespace mp {
namespace {

TEST(Replay, ParsesEveryVerbInTimeOrder) {
  auto ev = parseReplay(R"(# a comment
0.5  call LevelManager.CityParkingClick
0.6  click LevelManager.buttons[0]
5.0  key Up up      # trailing comment
2.0  key Up down
6.0  press "Canvas/Level Panel/Throttle"
7.0  release Canvas/Controls/Throttle
8.0  drag RotatorZone 120 -4.5
9.0  tilt 0.3 0 -1
9.5  call Shop.Buy 3
9.6  call Shop.Name "Big Bus"
9.7  call Shop.Scale 0.5
9.8  call Shop.Pick Canvas/Panel
)");
  ASSERT_EQ(ev.size(), 12u);
  EXPECT_EQ(ev[0].verb, ReplayEvent::Call);
  EXPECT_EQ(ev[0].target, "LevelManager.CityParkingClick");
  EXPECT_EQ(ev[1].target, "LevelManager.buttons[0]");
  EXPECT_EQ(ev[2].verb, ReplayEvent::KeyE);
  EXPECT_TRUE(ev[2].down) << "sorted by time";
  // Sorting must not renumber: the event keeps the line it had in the text, so later messages can
  // point to it.
  EXPECT_EQ(ev[2].line, 5);
  EXPECT_FALSE(ev[3].down);
  EXPECT_EQ(ev[4].target, "Canvas/Level Panel/Throttle");
  // A drag has only two numbers and leaves z at 0.
  EXPECT_EQ(ev[6].v, Vec3(120, -4.5f, 0));
  EXPECT_EQ(ev[7].v, Vec3(0.3f, 0, -1));
  // The kind of an argument follows from how it is written: 3 is an Int, 0.5 a Float, quoted text
  // a String, and a bare path a Target.
  EXPECT_EQ(ev[8].arg.kind, ReplayArg::Int);
  EXPECT_EQ(ev[8].arg.i, 3);
  EXPECT_EQ(ev[9].arg.kind, ReplayArg::String);
  EXPECT_EQ(ev[9].arg.text, "Big Bus");
  EXPECT_EQ(ev[10].arg.kind, ReplayArg::Float);
  EXPECT_EQ(ev[11].arg.kind, ReplayArg::Target);
}

TEST(Replay, BadLinesNameTheirLineAndFault) {
  struct Case {
    const char* line;
    const char* message;
  };
  // The messages are compared in full, so a change of wording in the parser has to be repeated
  // here. The seed 18446744073709551616 is 2^64, one more than the largest accepted value.
  const Case cases[] = {
      {"soon key Up down", "\"soon\" is not a time (seconds, 0 or more)"},
      {"-1 key Up down", "\"-1\" is not a time (seconds, 0 or more)"},
      {"1.0", "a time with no event"},
      {"1.0 jump", "unknown event \"jump\" (call, click, press, release, drag, key, tilt, pad, seed)"},
      {"1.0 pad Turbo down", "unknown controller button or axis \"Turbo\""},
      {"1.0 pad A sideways", "\"sideways\" is not down or up"},
      {"1.0 pad A", "expected \"TIME pad BUTTON down|up\" or \"TIME pad AXIS VALUE\""},
      {"1.0 pad LeftX 1.5", "LeftX 1.5 is outside -1 to 1"},
      {"1.0 pad LeftX far", "LeftX \"far\" is not a number"},
      {"1.0 pad RightTrigger -0.5", "RightTrigger -0.5 is below 0 (triggers read 0 to 1)"},
      {"0 seed -1", "seed \"-1\" is not a whole number from 0 to 18446744073709551615"},
      {"0 seed 18446744073709551616", "seed \"18446744073709551616\" is not a whole number from 0 to 18446744073709551615"},
      {"0 seed", "expected \"TIME seed N\""},
      {"1.0 key Hyper down", "unknown key \"Hyper\""},
      {"1.0 key Up sideways", "\"sideways\" is not down or up"},
      {"1.0 key Up", "expected \"TIME key NAME down|up\""},
      {"1.0 call Manager", "\"Manager\" is not Type.Operation"},
      {"1.0 call A.B 1 2", "expected \"TIME call Type.Operation [ARG]\""},
      {"1.0 drag Zone ten 0", "dx \"ten\" is not a number"},
      {"1.0 tilt 0 0", "expected \"TIME tilt X Y Z\""},
      {"1.0 click \"Canvas/Open", "unterminated quote"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    try {
      (void)parseReplay(std::string("0 key A down\n\n") + c.line + "\n");
      ADD_FAILURE() << "parsed";
    } catch (ReplayError& e) {
      EXPECT_EQ(e.line, 3);
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // A file that cannot be opened is reported with the same exception type as a bad line, so
  // callers need only one handler.
  EXPECT_THROW((void)loadReplay("/nonexistent/replay.txt"), ReplayError);
}

TEST(Replay, FormattedEventsReadBackTheSame) {
  // The seed line is last in the text but has time 0, so it becomes event 0 and the others move up
  // by one. The shoulder press, seventh in the text, is therefore index 7 below.
  auto ev = parseReplay(R"(0.25 key Space down
1 click "Canvas/Two Words"
2 drag Zone 3 4
3 tilt 0.5 0.25 -1
4 call A.B "x y"
5 call A.C 7
6 pad RightShoulder down
6.5 pad RightShoulder up
7 pad RightY -0.3
7.5 pad LeftTrigger 1
0 seed 18446744073709551615
)");
  std::string text;
  // The formatter returns a line without its newline.
  for (auto& e : ev) text += formatReplayEvent(e) + "\n";
  auto again = parseReplay(text);
  ASSERT_EQ(again.size(), ev.size());
  for (size_t i = 0; i < ev.size(); ++i) {
    EXPECT_EQ(again[i].verb, ev[i].verb);
    EXPECT_DOUBLE_EQ(again[i].time, ev[i].time);
    EXPECT_EQ(again[i].target, ev[i].target);
    EXPECT_EQ(again[i].key, ev[i].key);
    EXPECT_EQ(again[i].button, ev[i].button);
    EXPECT_EQ(again[i].padAxis, ev[i].padAxis);
    EXPECT_EQ(again[i].down, ev[i].down);
    EXPECT_EQ(again[i].v, ev[i].v);
    EXPECT_EQ(again[i].arg.text, ev[i].arg.text);
    EXPECT_EQ(again[i].arg.i, ev[i].arg.i);
    EXPECT_EQ(again[i].seed, ev[i].seed);
  }
  EXPECT_EQ(again[7].button, PadButton::RightShoulder);
  EXPECT_FALSE(again[8].down);
  EXPECT_EQ(again[9].padAxis, PadAxis::RightY);
  EXPECT_FLOAT_EQ(again[9].v.x, -0.3f);
  // The largest 64-bit value shows that the seed is not passed through a double or a signed
  // integer, which could not hold it exactly.
  EXPECT_EQ(replaySeed(again), UINT64_MAX);
  // A replay without a seed line gives no value, which callers can tell apart from a seed of 0.
  EXPECT_EQ(replaySeed(parseReplay("1 key A down\n")), std::nullopt);
}

}  // namespace
}  // namespace mp

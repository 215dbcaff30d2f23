/*
 * Feeds hand-made key, pointer, controller and tilt input to an InputRecorder and parses the text
 * it writes with parseReplay, so the recorder and the parser are tested against each other. Input
 * is reported first and the frame call that follows closes the frame it belongs to, so the order
 * of calls in a test decides the recorded times. Pointer input goes through a fake hit test, which
 * turns positions into widget paths. The last test sends SDL events through SdlInput instead,
 * where update takes the place of the direct frame calls.
 */
#include "engine/input/input_recorder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <sstream>

#include "engine/input/sdl_input.h"

namespace mp {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// Two widgets side by side: left half "Canvas/Controls/Throttle", right half
// "Canvas/Level Panel/Play" (a name with a space); the bottom strip is empty.
std::optional<std::string> hitTest(Vec2 p) {
  // Positions have their origin at the bottom left, so a small y is the bottom of the screen.
  if (p.y < 100) return std::nullopt;
  return p.x < 400 ? "Canvas/Controls/Throttle" : "Canvas/Level Panel/Play";
}

// The recorder keeps writing to the stream it was given, so out is declared before rec: it is
// built first and destroyed last.
struct Fixture {
  std::ostringstream out;
  InputRecorder rec{hitTest, out};
  std::vector<ReplayEvent> parsed() { return parseReplay(out.str()); }
};

TEST(InputRecorder, RecordedLinesParseBackToTheSameEventsAtTheirFrames) {
  Fixture f;
  f.rec.keyEvent(Key::Up, true);
  f.rec.frame(1 * kFrame);
  f.rec.pointerEvent(0, Vec2(100, 300), true);
  f.rec.pointerMove(0, Vec2(130, 290));
  f.rec.frame(2 * kFrame);
  // The last drag ended at (130, 290). This move and the release at (150, 300) fall in one frame,
  // so they are expected as a single drag of (20, 10) written before the release.
  f.rec.pointerMove(0, Vec2(140, 300));
  f.rec.pointerEvent(0, Vec2(150, 300), false);
  f.rec.keyEvent(Key::Up, false);
  f.rec.setAcceleration(Vec3(0.25f, -0.5f, -0.75f));
  f.rec.frame(3 * kFrame);
  // A different pointer id on the right half. The parsed events are compared by widget path, not
  // by pointer id.
  f.rec.pointerEvent(3, Vec2(500, 300), true);
  f.rec.frame(4 * kFrame);

  auto events = f.parsed();
  // One expected event. The defaults let rows that are not key events leave out key and down, and
  // those fields are still compared, so they must stay unset in the parsed event.
  struct Expected {
    ReplayEvent::Verb verb;
    int frame;
    std::string target;
    Vec3 v;
    Key key = Key::None;
    bool down = false;
  };
  const std::vector<Expected> expected = {
      {ReplayEvent::KeyE, 1, "", Vec3(0), Key::Up, true},
      {ReplayEvent::Press, 2, "Canvas/Controls/Throttle", Vec3(0)},
      {ReplayEvent::Drag, 2, "Canvas/Controls/Throttle", Vec3(30, -10, 0)},
      {ReplayEvent::Drag, 3, "Canvas/Controls/Throttle", Vec3(20, 10, 0)},  // moves up to the release
      {ReplayEvent::Release, 3, "Canvas/Controls/Throttle", Vec3(0)},
      {ReplayEvent::KeyE, 3, "", Vec3(0), Key::Up, false},
      {ReplayEvent::Tilt, 3, "", Vec3(0.25f, -0.5f, -0.75f)},
      {ReplayEvent::Press, 4, "Canvas/Level Panel/Play", Vec3(0)},
  };
  // Fatal on a mismatch, because the loop below indexes events by the length of expected.
  ASSERT_EQ(events.size(), expected.size()) << f.out.str();
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto& e = events[i];
    const auto& x = expected[i];
    EXPECT_EQ(e.verb, x.verb) << "#" << i;
    EXPECT_EQ(e.target, x.target) << "#" << i;
    EXPECT_EQ(e.v, x.v) << "#" << i;
    EXPECT_EQ(e.key, x.key) << "#" << i;
    EXPECT_EQ(e.down, x.down) << "#" << i;
    // Applied at the frame it was recorded in: after the previous frame, not after this one.
    EXPECT_LE(e.time, x.frame * kFrame) << "#" << i;
    // The lower bound is strict: an event of frame 2 must have a time above 1/60 and at most 2/60,
    // or a replay would apply it one frame early.
    EXPECT_GT(e.time, (x.frame - 1) * kFrame) << "#" << i;
  }
  EXPECT_EQ(f.rec.linesWritten(), expected.size());
  // Formatting the parsed events again gives the same text: the format is stable.
  std::string again;
  for (const auto& e : events) again += formatReplayEvent(e) + "\n";
  EXPECT_EQ(again, f.out.str());
}

TEST(InputRecorder, TiltIsRateLimitedButEndsAtTheFinalValue) {
  Fixture f;
  // A second of tilt changing every frame, then held still.
  for (int i = 1; i <= 60; ++i) {
    // The value climbs by 0.01 a frame and reaches 0.6 at i = 60.
    f.rec.setAcceleration(Vec3(float(i) / 100, 0, -1));
    f.rec.frame(i * kFrame);
  }
  // No new tilt is reported here. These frames only let time pass, so that a value held back by
  // the rate limit can still be written.
  for (int i = 61; i <= 90; ++i) f.rec.frame(i * kFrame);
  auto events = f.parsed();
  ASSERT_FALSE(events.empty());
  // One event per interval over the second of movement, with two spare for the first value and the
  // late final one.
  EXPECT_LE(events.size(), size_t(1.0 / InputRecorder::kTiltInterval) + 2);
  for (size_t i = 1; i < events.size(); ++i)
    EXPECT_GE(events[i].time - events[i - 1].time, InputRecorder::kTiltInterval - 1e-3);
  EXPECT_NEAR(events.back().v.x, 0.6f, 1e-6) << "the last tilt is the one the player ended on";

  // Jitter below kTiltChange writes nothing more.
  size_t before = f.rec.linesWritten();
  for (int i = 91; i <= 150; ++i) {
    // Alternates between 0.604 and 0.596. Neighbouring samples differ by 0.008, but each is only
    // 0.004 from the 0.6 written last.
    f.rec.setAcceleration(Vec3(0.6f + (i % 2 ? 0.004f : -0.004f), 0, -1));
    f.rec.frame(i * kFrame);
  }
  EXPECT_EQ(f.rec.linesWritten(), before);
}

TEST(InputRecorder, OnlyChangesAndPressesOnWidgetsAreRecorded) {
  Fixture f;
  f.rec.keyEvent(Key::Space, true);
  f.rec.keyEvent(Key::Space, true);   // auto-repeat
  f.rec.keyEvent(Key::Escape, false); // never down
  // The point is in the empty strip, so the hit test finds no widget. The move and release of this
  // pointer then have no target and must leave no lines either.
  f.rec.pointerEvent(0, Vec2(100, 50), true);  // on nothing
  f.rec.pointerMove(0, Vec2(200, 60));
  f.rec.pointerEvent(0, Vec2(200, 60), false);
  // A press that slides off its widget releases the widget that took it.
  f.rec.pointerEvent(1, Vec2(300, 300), true);
  // No move was reported in between, so the recorder has to derive the drag from the release
  // position: 700 - 300 = 400 pixels. The release is over the right half but must still name the
  // left widget, where the press landed.
  f.rec.pointerEvent(1, Vec2(700, 300), false);
  f.rec.frame(kFrame);
  auto events = f.parsed();
  // One key press, then the press, drag and release of pointer 1.
  ASSERT_EQ(events.size(), 4u) << f.out.str();
  EXPECT_EQ(events[0].verb, ReplayEvent::KeyE);
  EXPECT_EQ(events[1].verb, ReplayEvent::Press);
  EXPECT_EQ(events[2].verb, ReplayEvent::Drag);
  EXPECT_EQ(events[2].v, Vec3(400, 0, 0));
  EXPECT_EQ(events[3].verb, ReplayEvent::Release);
  EXPECT_EQ(events[3].target, "Canvas/Controls/Throttle");
}

TEST(InputRecorder, ReleasingEverythingWritesTheReleasesAReplayNeeds) {
  Fixture f;
  f.rec.keyEvent(Key::W, true);
  f.rec.keyEvent(Key::H, true);
  f.rec.pointerEvent(2, Vec2(500, 200), true);
  f.rec.frame(kFrame);
  // Two keys and one pointer are still held, so three releases join the three presses already
  // written.
  f.rec.releaseAll();
  f.rec.frame(2 * kFrame);
  auto events = f.parsed();
  ASSERT_EQ(events.size(), 6u) << f.out.str();
  int keyUps = 0, releases = 0;
  // Events 0 to 2 are the presses from the first frame. Each comparison adds 0 or 1 to its
  // counter.
  for (size_t i = 3; i < events.size(); ++i) {
    keyUps += events[i].verb == ReplayEvent::KeyE && !events[i].down;
    releases += events[i].verb == ReplayEvent::Release && events[i].target == "Canvas/Level Panel/Play";
  }
  EXPECT_EQ(keyUps, 2);
  EXPECT_EQ(releases, 1);
}

TEST(InputRecorder, ControllerButtonsAreRecordedAsPressedAndAxesAtTheirLastValuePerFrame) {
  Fixture f;
  f.rec.padButtonEvent(PadButton::RightShoulder, true);
  f.rec.padButtonEvent(PadButton::RightShoulder, true);  // no change
  f.rec.padButtonEvent(PadButton::B, false);               // never down
  f.rec.padAxisEvent(PadAxis::LeftX, 0.25f);
  // Replaces 0.25 within the same frame, so only 0.5 may reach the text.
  f.rec.padAxisEvent(PadAxis::LeftX, 0.5f);
  f.rec.frame(kFrame);
  f.rec.padAxisEvent(PadAxis::LeftX, 0.5f);  // unchanged: nothing new
  f.rec.frame(2 * kFrame);
  f.rec.padAxisEvent(PadAxis::RightTrigger, 1);
  f.rec.frame(3 * kFrame);
  f.rec.releaseAll();
  f.rec.frame(4 * kFrame);
  // Times are cut to four decimals, not rounded: 1/60 = 0.01666... becomes 0.0166. Rounded up to
  // 0.0167 it would lie after its own frame and be replayed a frame late. Releasing everything
  // also returns to 0 the two axes that were left off centre.
  EXPECT_EQ(f.out.str(),
            "0.0166 pad RightShoulder down\n"
            "0.0166 pad LeftX 0.5\n"
            "0.0500 pad RightTrigger 1\n"
            "0.0666 pad RightShoulder up\n"
            "0.0666 pad LeftX 0\n"
            "0.0666 pad RightTrigger 0\n");
  // Read back, the lines feed a state to the same place the live events did.
  InputState live, replayed;
  // Both states get the same map, so a difference between them can only come from the events.
  for (InputState* in : {&live, &replayed}) in->setPadMap(PadMap{});
  live.padButtonEvent(PadButton::RightShoulder, true);
  live.padAxisEvent(PadAxis::LeftX, 0.5f);
  live.beginFrame(float(kFrame));
  for (const ReplayEvent& e : f.parsed()) {
    // Stops after the first frame's two lines, at 0.0166. This relies on the events being sorted
    // by time; the later lines would let go of the button and axis again.
    if (e.time > kFrame) break;
    if (e.verb == ReplayEvent::PadButtonE) replayed.padButtonEvent(e.button, e.down);
    if (e.verb == ReplayEvent::PadAxisE) replayed.padAxisEvent(e.padAxis, e.v.x);
  }
  replayed.beginFrame(float(kFrame));
  EXPECT_EQ(replayed.padButton(PadButton::RightShoulder), live.padButton(PadButton::RightShoulder));
  EXPECT_EQ(replayed.axis("Horizontal"), live.axis("Horizontal"));
}

TEST(InputRecorder, LiveSdlEventsAreRecordedThroughTheDevices) {
  std::ostringstream out;
  std::vector<Vec2> asked;
  // Notes each point the recorder asks about, then answers as the plain hit test does.
  InputRecorder rec([&](Vec2 p) { asked.push_back(p); return hitTest(p); }, out);
  SdlInput input;
  InputState state;
  input.setRecorder(&rec);
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 120, e.button.y = 200;
  input.handleEvent(e, state, 800, 600);
  // SDL_Event is a union, so it is cleared between events to keep the mouse fields from showing
  // through as key fields.
  e = {};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_r;
  input.handleEvent(e, state, 800, 600);
  e = {};
  e.type = SDL_CONTROLLERBUTTONDOWN;
  e.cbutton.button = SDL_CONTROLLER_BUTTON_Y;
  input.handleEvent(e, state, 800, 600);
  // There is no direct call to the recorder's frame in this test: update must close the frame and
  // stamp the lines above with 0.5.
  input.update(state, 0.5);
  // The stand-in tilt is recorded too, at its own frames.
  e = {};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_l;
  input.handleEvent(e, state, 800, 600);
  input.update(state, 0.5 + kFrame);
  input.update(state, 0.5 + 2 * kFrame);

  // Only the mouse press needs a widget; the key and controller events must not ask for one.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], Vec2(120, 400)) << "the hit test gets bottom-left pixels";
  auto events = parseReplay(out.str());
  ASSERT_EQ(events.size(), 4u) << out.str();
  EXPECT_EQ(events[0].verb, ReplayEvent::Press);
  EXPECT_EQ(events[1].key, Key::R);
  EXPECT_EQ(events[2].verb, ReplayEvent::PadButtonE);
  EXPECT_EQ(events[2].button, PadButton::Y) << "the button as pressed, not the key it reads as";
  EXPECT_EQ(events[3].verb, ReplayEvent::Tilt);
  EXPECT_GT(events[3].v.x, 0);
  // 0.5 survives the cut to four decimals exactly, hence the tight tolerance.
  EXPECT_NEAR(events[0].time, 0.5, 1e-9);
}

}  // namespace
}  // namespace mp

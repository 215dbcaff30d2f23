// Controls a player can change: rebinding with a clash, the keys the game
// then reads, bindings stored and used by the next run, bad stored values.

#include <SDL.h>

#include "engine/input/input.h"
#include "engine/input/sdl_input.h"
#include "game/shared/play/control_bindings.h"
#include "game/shared/play/pref_keys.h"
#include "tests/game/bus/play/level_fixture.h"

namespace game::test {
namespace {

using mp::Key;

// Checks how ControlBindings assigns keys and controller buttons, stores them and applies them to
// the input system. The game goes on asking for each action's default key, and the bindings
// translate the key or button the player chose into that default. The first two tests look at the
// translation maps alone, while the rest go through the preferences and a running engine. There,
// save(), load() and apply() in that order stand for one run ending and the next one starting.
TEST(ControlBindings, ARebindOntoAKeyInUseSwapsTheTwoActions) {
  ControlBindings b;
  EXPECT_EQ(b.rebind(DriveAction::Drive, Key::W), std::nullopt);
  EXPECT_EQ(b.rebind(DriveAction::Horn, Key::Space), DriveAction::Brake) << "the clash is reported";
  EXPECT_EQ(b.key(DriveAction::Horn), Key::Space);
  EXPECT_EQ(b.key(DriveAction::Brake), Key::H) << "the brake takes the horn's old key";
  EXPECT_EQ(b.rebind(DriveAction::Left, Key::None), std::nullopt);
  EXPECT_EQ(b.key(DriveAction::Left), Key::Left) << "no key is not a binding";

  const auto map = b.keyMap();
  struct Row {
    Key pressed, read;
    const char* why;
  };
  for (Row r : {Row{Key::W, Key::Up, "the chosen key drives"}, Row{Key::Up, Key::Up, "the arrow still drives"},
                Row{Key::Space, Key::H, "space now sounds the horn"}, Row{Key::H, Key::Space, "and H brakes"},
                Row{Key::Down, Key::Down, "untouched actions keep their keys"}, Row{Key::Q, Key::Q, "other keys pass"}})
    EXPECT_EQ(map[size_t(r.pressed)], r.read) << r.why;
}

TEST(ControlBindings, AControllerButtonOntoOneInUseSwapsAndReadsAsTheActionsKey) {
  using mp::PadButton;
  ControlBindings b;
  // Keys and buttons are bound separately. The button B that Brake holds further down comes from
  // the swap with Horn, not from this key.
  b.rebind(DriveAction::Brake, Key::B);  // the keyboard's choices do not move the controller's
  EXPECT_EQ(b.rebindPad(DriveAction::Drive, PadButton::RightShoulder), std::nullopt);
  EXPECT_EQ(b.rebindPad(DriveAction::Horn, PadButton::A), DriveAction::Brake);
  EXPECT_EQ(b.padButton(DriveAction::Brake), PadButton::B) << "the brake takes the horn's old button";
  EXPECT_EQ(b.rebindPad(DriveAction::Camera, PadButton::X), std::nullopt);
  // Count is not a button, so the request is refused. The refusal returns nullopt just as a free
  // button does, so the caller must read the binding to tell them apart.
  EXPECT_EQ(b.rebindPad(DriveAction::Left, PadButton::Count), std::nullopt);
  EXPECT_EQ(b.padButton(DriveAction::Left), PadButton::DpadLeft) << "not a button: no binding";

  // Indexed by the button pressed, giving the key the game reads. Defaults stay in the map unless
  // an action takes the button: DpadUp still reads Up after Drive moved to the shoulder, while A
  // changes from Space to H.
  const mp::PadMap map = b.padMap();
  struct Row {
    PadButton pressed;
    Key read;
    const char* why;
  };
  for (Row r : {Row{PadButton::RightShoulder, Key::Up, "the chosen button drives"},
                Row{PadButton::DpadUp, Key::Up, "the pad's up still drives: no action took it"},
                Row{PadButton::A, Key::H, "A sounds the horn"}, Row{PadButton::B, Key::Space, "and B brakes"},
                Row{PadButton::X, Key::C, "X, taken by the camera, no longer reads R"},
                Row{PadButton::Y, Key::C, "Y keeps the camera's default"},
                Row{PadButton::LeftStick, Key::None, "an unbound button reads nothing"}})
    EXPECT_EQ(map.buttons[size_t(r.pressed)], r.read) << r.why;
}

using ControlsRunTest = LevelFixture;

TEST_F(ControlsRunTest, ARebindingIsStoredAndTheNextRunDrivesWithIt) {
  {
    // Kept in a block of its own so that the object is gone before the next load; whatever the
    // later checks see has come through the stored preferences.
    ControlBindings b = ControlBindings::load();
    b.rebind(DriveAction::Drive, Key::W);
    b.sensitivity = 6;
    b.save();
  }
  EXPECT_EQ(mp::Prefs::getInt("mp.controls.key.Drive"), int(Key::W));
  // The next run: what is stored is loaded and applied before any key.
  ControlBindings::load().apply();
  mp::InputState* in = mp::Input::state();
  ASSERT_NE(in, nullptr);
  EXPECT_FLOAT_EQ(in->axisSettings().sensitivity, 6);
  in->keyEvent(Key::W, true);
  frames(1);
  EXPECT_TRUE(mp::Input::getKey(Key::Up));
  EXPECT_FALSE(mp::Input::getKey(Key::W)) << "W reads as the drive key, not as itself";
  in->keyEvent(Key::W, false);
  frames(1);
  EXPECT_FALSE(mp::Input::getKey(Key::Up));

  // Writes the defaults to the store as well as applying them, so the stored key is Up afterwards
  // and not simply missing.
  ControlBindings::reset();
  frames(1);
  EXPECT_EQ(mp::Prefs::getInt("mp.controls.key.Drive"), int(Key::Up));
  in->keyEvent(Key::Up, true);
  frames(1);
  EXPECT_TRUE(mp::Input::getKey(Key::Up)) << "after a reset the arrow drives again";
}

TEST_F(ControlsRunTest, TiltCalibratedWhereTheDeviceIsHeldReadsLevelThereAndScalesTheTilt) {
  mp::InputState* in = mp::Input::state();
  ASSERT_NE(in, nullptr);
  in->setAcceleration({0.3f, 0, -0.95f});
  frames(1);
  EXPECT_FLOAT_EQ(mp::Input::acceleration().x, 0.3f) << "uncalibrated: as measured";
  {
    ControlBindings b = ControlBindings::load();
    b.calibrateTilt();
    b.tilt.sensitivity = 2;
    b.save();
  }
  ControlBindings::load().apply();  // the next run
  // No frame runs after apply(), so the calibration must act on the reading already held. The pose
  // it was taken in, x 0.3 and z -0.95, now reads as level, x 0 and z -1.
  EXPECT_NEAR(mp::Input::acceleration().x, 0, 1e-6);
  EXPECT_NEAR(mp::Input::acceleration().z, -1, 1e-6);
  in->setAcceleration({0.4f, 0, -0.95f});
  frames(1);
  // 0.4 less the neutral 0.3 leaves 0.1, and the sensitivity of 2 makes it 0.2.
  EXPECT_NEAR(mp::Input::acceleration().x, 0.2f, 1e-5) << "a tenth of a g from the neutral, doubled";

  // One impossible component discards the whole stored neutral, including its good x, but the
  // sensitivity is judged on its own.
  mp::Prefs::setFloat(keys::kTiltNeutralZ, 40);  // not a reading a device gives
  const mp::TiltCalibration read = ControlBindings::load().tilt;
  EXPECT_EQ(read.neutral, mp::Vec3(0, 0, -1)) << "read as level";
  EXPECT_FLOAT_EQ(read.sensitivity, 2) << "the sensitivity is still good";
}

TEST_F(ControlsRunTest, BadStoredControlsReadAsTheDefaults) {
  struct Case {
    const char* key;
    int code;
    float figure;
    const char* why;
  };
  // The first three cases pair a bad key with a good sensitivity of 3, and the last pairs a good
  // key with -1, so each check shows that one bad value does not spoil the other.
  for (Case c : {Case{"mp.controls.key.Horn", 0, 3, "no key"}, Case{"mp.controls.key.Horn", 999, 3, "past the key list"},
                 Case{"mp.controls.key.Horn", int(Key::Space), 3, "the brake's key: a clash"},
                 Case{"mp.controls.key.Horn", int(Key::H), -1, "a negative sensitivity"}}) {
    // Clears what the previous case stored, so only this case's values are read.
    mp::Prefs::deleteAll();
    mp::Prefs::setInt(c.key, c.code);
    mp::Prefs::setFloat(keys::kControlSensitivity, c.figure);
    const ControlBindings b = ControlBindings::load();
    EXPECT_EQ(b.keys, ControlBindings::defaults()) << c.why;
    EXPECT_FLOAT_EQ(b.sensitivity, c.figure > 0 ? c.figure : ControlBindings::kDefaultSensitivity) << c.why;
  }
}

TEST_F(ControlsRunTest, AControllerRebindingIsStoredAndTheNextRunDrivesWithItThroughTheDevice) {
  {
    ControlBindings b = ControlBindings::load();
    b.rebindPad(DriveAction::Drive, mp::PadButton::RightShoulder);
    b.steerStick = mp::PadStick::Right;
    b.invertSteer = true;
    b.save();
  }
  EXPECT_EQ(mp::Prefs::getInt("mp.controls.pad.Drive"), int(mp::PadButton::RightShoulder));
  EXPECT_EQ(mp::Prefs::getInt("mp.controls.pad.steerStick"), 1);
  ControlBindings::load().apply();  // the next run
  mp::InputState* in = mp::Input::state();
  ASSERT_NE(in, nullptr);
  mp::SdlInput device;
  auto send = [&](const SDL_Event& e) { EXPECT_TRUE(device.handleEvent(e, *in, 800, 600)); };
  SDL_Event e{};
  e.type = SDL_CONTROLLERBUTTONDOWN;
  e.cbutton.button = SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
  send(e);
  e = {};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.axis = SDL_CONTROLLER_AXIS_RIGHTX;
  // The largest value of a signed 16-bit axis, a full push to the right, which the inversion turns
  // into -1.
  e.caxis.value = 32767;
  send(e);
  frames(1);
  EXPECT_TRUE(mp::Input::getKey(Key::Up)) << "the shoulder drives";
  EXPECT_FLOAT_EQ(mp::Input::getAxisRaw("Horizontal"), -1) << "the right stick steers, inverted";

  ControlBindings::reset();
  frames(1);
  EXPECT_EQ(mp::Prefs::getInt("mp.controls.pad.Drive"), int(mp::PadButton::DpadUp));
  // No button-up event was sent, so the key can only have been released by the reset.
  EXPECT_FALSE(mp::Input::getKey(Key::Up)) << "the reset let go of the held shoulder";
  EXPECT_EQ(mp::Input::getAxisRaw("Horizontal"), 0) << "the right stick no longer steers";
}

TEST_F(ControlsRunTest, BadStoredControllerChoicesWarnAndReadAsTheDefaults) {
  struct Case {
    const char* key;
    int value;
    const char* warning;
  };
  const Case cases[] = {
      {"mp.controls.pad.Horn", 14, "\"mp.controls.pad.Horn\" holds 14, outside the controller buttons (0..13); Horn stays on B"},
      {"mp.controls.pad.Horn", -1, "\"mp.controls.pad.Horn\" holds -1, outside the controller buttons (0..13); Horn stays on B"},
      {"mp.controls.pad.Horn", int(mp::PadButton::A),
       "stored controls give A to both Brake and Horn; the default controller buttons are used"},
      {"mp.controls.pad.steerStick", 2, "\"mp.controls.pad.steerStick\" holds 2, not 0 (left stick) or 1 (right stick); 0 is used"},
      {"mp.controls.pad.driveStick", 7,
       "\"mp.controls.pad.driveStick\" holds 7, not 0 (left stick), 1 (right stick) or 2 (triggers); 0 is used"},
      {"mp.controls.pad.invertDrive", 5, "\"mp.controls.pad.invertDrive\" holds 5, not 0 or 1; 0 is used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    mp::Prefs::deleteAll();
    // A good choice that differs from the default shows how far the fallback goes. One bad Horn
    // value leaves Drive on the shoulder, but a clash drops the whole button set and puts Drive
    // back on DpadUp.
    mp::Prefs::setInt("mp.controls.pad.Drive", int(mp::PadButton::RightShoulder));  // good, unless all fall back
    mp::Prefs::setInt(c.key, c.value);
    ::testing::internal::CaptureStderr();
    const ControlBindings b = ControlBindings::load();
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    // The expected map takes the loaded buttons with every other setting at its default, so a
    // stick or inversion that kept its bad value would make the maps differ.
    EXPECT_EQ(b.padMap(), ControlBindings{.pad = b.pad}.padMap()) << "the sticks read as the defaults";
    EXPECT_EQ(b.padButton(DriveAction::Horn), mp::PadButton::B);
    // The clash row is recognised by its value alone, so no other row may use the number of button
    // A.
    const bool clash = c.value == int(mp::PadButton::A);
    EXPECT_EQ(b.padButton(DriveAction::Drive), clash ? mp::PadButton::DpadUp : mp::PadButton::RightShoulder);
    // Looks for the complete line, prefix and newline included, but allows other output around it.
    EXPECT_NE(warnings.find(std::string("motorpool: warning: ") + c.warning + "\n"), std::string::npos) << warnings;
  }
}

}  // namespace
}  // namespace game::test

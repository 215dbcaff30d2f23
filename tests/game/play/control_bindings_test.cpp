// Controls a player can change: rebinding with a clash, the keys the game
// then reads, bindings stored and used by the next run, bad stored values.

#include "engine/input/input.h"
#include "game/play/control_bindings.h"
#include "game/play/pref_keys.h"
#include "level_fixture.h"

namespace game::test {
namespace {

using mp::Key;

// A rebind returns the action that held the key before, or nullopt if the key was free. The two
// actions trade keys, so no action ends up without one and no key serves two.
TEST(ControlBindings, ARebindOntoAKeyInUseSwapsTheTwoActions) {
  ControlBindings b;
  EXPECT_EQ(b.rebind(DriveAction::Drive, Key::W), std::nullopt);
  EXPECT_EQ(b.rebind(DriveAction::Horn, Key::Space), DriveAction::Brake) << "the clash is reported";
  EXPECT_EQ(b.key(DriveAction::Horn), Key::Space);
  EXPECT_EQ(b.key(DriveAction::Brake), Key::H) << "the brake takes the horn's old key";
  // A refused rebind also returns nullopt, so the result alone doesn't tell whether the key was
  // taken; the next line has to ask for it.
  EXPECT_EQ(b.rebind(DriveAction::Left, Key::None), std::nullopt);
  EXPECT_EQ(b.key(DriveAction::Left), Key::Left) << "no key is not a binding";

  // The map is indexed by the key pressed and gives the key the game reads, which is the default
  // key of the bound action. Space is bound to Horn and so reads as H. Game code can go on asking
  // for the default keys.
  const auto map = b.keyMap();
  struct Row {
    Key pressed, read;
    const char* why;
  };
  for (Row r : {Row{Key::W, Key::Up, "the chosen key drives"}, Row{Key::Up, Key::Up, "the arrow (and the controller's pad) still drives"},
                Row{Key::Space, Key::H, "space now sounds the horn"}, Row{Key::H, Key::Space, "and H brakes"},
                Row{Key::Down, Key::Down, "untouched actions keep their keys"}, Row{Key::Q, Key::Q, "other keys pass"}})
    EXPECT_EQ(map[size_t(r.pressed)], r.read) << r.why;
}

using ControlsRunTest = LevelFixture;

TEST_F(ControlsRunTest, ARebindingIsStoredAndTheNextRunDrivesWithIt) {
  {
    // These bindings live only in this block, so whatever the checks below see has come through
    // the store.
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

  // Writes the defaults to the store and puts them into effect at once; no load or apply follows
  // here.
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
    // Takes the reading of this moment, x 0.3 and z -0.95, as the neutral. Held the same way, the
    // device then reads as level, which is 0, 0, -1.
    b.calibrateTilt();
    b.tilt.sensitivity = 2;
    b.save();
  }
  ControlBindings::load().apply();  // the next run
  EXPECT_NEAR(mp::Input::acceleration().x, 0, 1e-6);
  EXPECT_NEAR(mp::Input::acceleration().z, -1, 1e-6);
  in->setAcceleration({0.4f, 0, -0.95f});
  frames(1);
  EXPECT_NEAR(mp::Input::acceleration().x, 0.2f, 1e-5) << "a tenth of a g from the neutral, doubled";

  // Only one part of the stored neutral is spoilt, yet the whole neutral falls back to level,
  // since the parts mean something only together. The sensitivity is judged on its own and kept.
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
  // One bad horn key puts the whole key set back to the defaults, while the 3 stored beside it is
  // kept. The last row is the reverse: the key is good and -1 gives way to the default
  // sensitivity.
  for (Case c : {Case{"mp.controls.key.Horn", 0, 3, "no key"}, Case{"mp.controls.key.Horn", 999, 3, "past the key list"},
                 Case{"mp.controls.key.Horn", int(Key::Space), 3, "the brake's key: a clash"},
                 Case{"mp.controls.key.Horn", int(Key::H), -1, "a negative sensitivity"}}) {
    mp::Prefs::deleteAll();
    mp::Prefs::setInt(c.key, c.code);
    mp::Prefs::setFloat(keys::kControlSensitivity, c.figure);
    const ControlBindings b = ControlBindings::load();
    EXPECT_EQ(b.keys, ControlBindings::defaults()) << c.why;
    EXPECT_FLOAT_EQ(b.sensitivity, c.figure > 0 ? c.figure : ControlBindings::kDefaultSensitivity) << c.why;
  }
}

}  // namespace
}  // namespace game::test

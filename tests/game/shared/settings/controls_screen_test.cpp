// The controls screen: a button then a key binds it, stored and applied at
// once; a clash is said and swaps; Escape cancels; the sliders store.

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/prefs/pref_store.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/register_ui_types.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/run_state/run_state.h"
#include "game/shared/settings/controls_screen.h"
#include "game/shared/settings/register_settings_types.h"

namespace game::test {
namespace {

using mp::Key;

// Runs the screen in a bare engine with an input system and a store in memory. Members are
// destroyed in reverse order, so the engine, which holds a pointer to `input`, goes before the
// input system and the store.
class ControlsScreenTest : public ::testing::Test {
 protected:
  std::unique_ptr<mp::PrefStore> store = mp::PrefStore::openInMemory();
  mp::InputSystem input;
  mp::Engine engine;
  ControlsScreen* screen = nullptr;
  mp::Text* message = nullptr;
  std::vector<mp::Text*> keyTexts, padTexts, stickTexts;

  ControlsScreenTest() {
    mp::registerUiTypes();
    registerSettingsTypes();
    resetRunState();
    // Bound before the screen exists, so the bindings it reads and writes go to this test's empty
    // store.
    mp::Prefs::bind(store.get());
    engine.addSystem(&input);
    mp::SceneObject* o = engine.createObject("Controls");
    screen = o->addComponent<ControlsScreen>();
    for (int i = 0; i < kDriveActionCount; ++i) {
      // The test keeps its own pointer to each text it hands to the screen, in action order, so a
      // DriveAction cast to an index finds its row.
      keyTexts.push_back(engine.createObject("Key", o)->addComponent<mp::Text>());
      screen->keyTexts.emplace_back(keyTexts.back());
    }
    for (int i = 0; i < kDriveActionCount; ++i) {
      padTexts.push_back(engine.createObject("Pad", o)->addComponent<mp::Text>());
      screen->padTexts.emplace_back(padTexts.back());
    }
    // Rows 0 and 1 choose a stick or the triggers; rows 2 and 3 switch between normal and
    // inverted.
    for (int i = 0; i < 4; ++i) {
      stickTexts.push_back(engine.createObject("Stick", o)->addComponent<mp::Text>());
      screen->stickTexts.emplace_back(stickTexts.back());
    }
    message = engine.createObject("Message", o)->addComponent<mp::Text>();
    screen->message = message;
    // Gives the screen a frame to fill in its texts before a test reads them.
    engine.frame(1.0 / 60);
  }
  ~ControlsScreenTest() override {
    mp::Prefs::bind(nullptr);
    resetRunState();
  }
  // One frame with the key down and one with it up, so the screen sees a full press and the next
  // press of the same key counts as a new one.
  void press(Key k) {
    input.state().keyEvent(k, true);
    engine.frame(1.0 / 60);
    input.state().keyEvent(k, false);
    engine.frame(1.0 / 60);
  }
  void press(mp::PadButton b) {
    input.state().padButtonEvent(b, true);
    engine.frame(1.0 / 60);
    input.state().padButtonEvent(b, false);
    engine.frame(1.0 / 60);
  }
};

// Rebind makes the screen wait for the given action, and the next key pressed ends the wait.
// waiting() holds the action's index until then and -1 when nothing waits.
TEST_F(ControlsScreenTest, AButtonThenAKeyBindsItAndAClashSwaps) {
  EXPECT_EQ(keyTexts[0]->text, "Up");
  screen->Rebind(int(DriveAction::Drive));
  EXPECT_EQ(keyTexts[0]->text, "...");
  press(Key::W);
  EXPECT_EQ(screen->waiting(), -1);
  EXPECT_EQ(keyTexts[0]->text, "W");
  EXPECT_EQ(message->text, "Drive is on W");
  EXPECT_EQ(mp::Prefs::getInt("mp.controls.key.Drive"), int(Key::W));
  input.state().keyEvent(Key::W, true);
  engine.frame(1.0 / 60);
  // The held key is W, yet the question is about Up. Game code keeps asking for an action's
  // default key, and the binding maps the physical key onto it.
  EXPECT_TRUE(mp::Input::getKey(Key::Up)) << "applied at once";
  input.state().keyEvent(Key::W, false);

  // Horn starts on H and Brake on Space. Taking Space for Horn hands H to Brake, so neither action
  // is left without a key and no key serves both.
  screen->Rebind(int(DriveAction::Horn));
  press(Key::Space);
  EXPECT_EQ(message->text, "Space was Brake: Brake is now on H");
  EXPECT_EQ(keyTexts[size_t(DriveAction::Brake)]->text, "H");

  screen->Rebind(int(DriveAction::Camera));
  press(Key::Escape);
  EXPECT_EQ(message->text, "Unchanged");
  // Escape ended the wait without being bound, so Camera still has its default.
  EXPECT_EQ(screen->bindings().key(DriveAction::Camera), Key::C);

  screen->Rebind(99);  // no such action: nothing waits
  EXPECT_EQ(screen->waiting(), -1);

  screen->ResetControls();
  EXPECT_EQ(keyTexts[0]->text, "Up");
  // Horn was stored as Space above, so finding H again shows that the reset also rewrites the
  // store.
  EXPECT_EQ(mp::Prefs::getInt("mp.controls.key.Horn"), int(Key::H));
}

// The same wait and swap for controller buttons. waiting() serves both kinds, and waitingForPad()
// tells which kind of input will end the wait.
TEST_F(ControlsScreenTest, AControllerButtonThenAButtonBindsItAndAClashSwaps) {
  using mp::PadButton;
  EXPECT_EQ(padTexts[size_t(DriveAction::Brake)]->text, "A");
  EXPECT_EQ(stickTexts[0]->text, "LEFT STICK");
  screen->RebindPad(int(DriveAction::Drive));
  EXPECT_TRUE(screen->waitingForPad());
  EXPECT_EQ(padTexts[0]->text, "...");
  EXPECT_EQ(keyTexts[0]->text, "Up") << "the key is not the one waiting";
  press(Key::W);  // a key does not bind a button
  EXPECT_TRUE(screen->waitingForPad());
  press(PadButton::RightShoulder);
  EXPECT_EQ(screen->waiting(), -1);
  EXPECT_EQ(padTexts[0]->text, "R Shoulder");
  EXPECT_EQ(message->text, "Drive is on R Shoulder");
  EXPECT_EQ(mp::Prefs::getInt("mp.controls.pad.Drive"), int(PadButton::RightShoulder));
  // Key and button are bound separately, so Drive's key is still the default after its button
  // changed.
  EXPECT_EQ(screen->bindings().key(DriveAction::Drive), Key::Up);
  input.state().padButtonEvent(PadButton::RightShoulder, true);
  engine.frame(1.0 / 60);
  // A controller button also arrives as the action's default key, so Drive on the right shoulder
  // reads as Up.
  EXPECT_TRUE(mp::Input::getKey(Key::Up)) << "applied at once";
  input.state().padButtonEvent(PadButton::RightShoulder, false);

  screen->RebindPad(int(DriveAction::Horn));
  // Written out in place of press(), because the check below must fall in the frame where the
  // button is still down. A is Brake's button at this point and would normally read as Space.
  input.state().padButtonEvent(PadButton::A, true);
  engine.frame(1.0 / 60);
  EXPECT_FALSE(mp::Input::getKey(Key::Space)) << "the button pressed to choose does nothing else";
  input.state().padButtonEvent(PadButton::A, false);
  engine.frame(1.0 / 60);
  // Horn had B and Brake had A; the swap gives Horn A and leaves Brake with B.
  EXPECT_EQ(message->text, "A was Brake: Brake is now on B");
  EXPECT_EQ(padTexts[size_t(DriveAction::Brake)]->text, "B");

  screen->RebindPad(int(DriveAction::Pause));
  press(Key::Escape);
  EXPECT_EQ(message->text, "Unchanged") << "Escape cancels a button, even for Pause";
  EXPECT_EQ(screen->bindings().padButton(DriveAction::Pause), PadButton::Start);
  screen->RebindPad(-1);
  EXPECT_EQ(screen->waiting(), -1);

  // Row 0 steps once, from left stick to right. Row 1 steps twice, past the right stick to the
  // triggers, which is stored as 2. Row 3 turns inverted, and row 2 is left alone to show that the
  // rows are independent.
  screen->CycleStick(0);
  screen->CycleStick(1);
  screen->CycleStick(1);
  screen->CycleStick(3);
  screen->CycleStick(4);  // no such choice: nothing changes
  EXPECT_EQ(stickTexts[0]->text, "RIGHT STICK");
  EXPECT_EQ(stickTexts[1]->text, "TRIGGERS");
  EXPECT_EQ(stickTexts[2]->text, "NORMAL");
  EXPECT_EQ(stickTexts[3]->text, "INVERTED");
  EXPECT_EQ(mp::Prefs::getInt("mp.controls.pad.driveStick"), 2);
  EXPECT_EQ(input.state().padMap().drive, mp::PadStick::Triggers) << "applied at once";

  screen->ResetControls();
  EXPECT_EQ(padTexts[0]->text, "Pad Up");
  EXPECT_EQ(stickTexts[1]->text, "LEFT STICK");
  EXPECT_EQ(mp::Prefs::getInt("mp.controls.pad.Horn"), int(PadButton::B));
  EXPECT_EQ(mp::Prefs::getInt("mp.controls.pad.invertDrive"), 0);
  // Compares the live map with a default one, so a setting the reset forgot would show even if its
  // text looked right.
  EXPECT_EQ(input.state().padMap(), mp::PadMap{}) << "the reset covers the controller";
}

// While the screen waits for a button the controller is given a silent map, so the chosen press
// does nothing in the game. Closing the screen has to put the real map back, or the controller
// would stay dead.
TEST_F(ControlsScreenTest, ClosedWhileWaitingForAButtonTheControllerReadsAsBoundAgain) {
  screen->RebindPad(int(DriveAction::Brake));
  engine.frame(1.0 / 60);
  EXPECT_EQ(input.state().padMap(), mp::PadMap::silent());
  screen->object().setActive(false);
  engine.frame(1.0 / 60);
  EXPECT_EQ(input.state().padMap(), mp::PadMap{});
  input.state().padButtonEvent(mp::PadButton::A, true);
  engine.frame(1.0 / 60);
  // A reaches Brake's default key again, which shows the restored map in use and not just equal.
  EXPECT_TRUE(mp::Input::getKey(Key::Space));
}

}  // namespace
}  // namespace game::test

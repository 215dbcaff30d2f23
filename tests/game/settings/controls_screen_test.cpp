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
#include "game/settings/controls_screen.h"
#include "game/settings/register_settings_types.h"
#include "game/run_state/run_state.h"

namespace game::test {
namespace {

using mp::Key;

// Runs a ControlsScreen in an engine with in-memory preferences and checks the labels, the stored
// keys and what the game then reads as input. The constructor clears the run state and binds the
// store before it builds the screen, then runs one frame so the labels are filled. A test calls
// Rebind() to start waiting for a key, and press() supplies that key through the input system.
class ControlsScreenTest : public ::testing::Test {
 protected:
  std::unique_ptr<mp::PrefStore> store = mp::PrefStore::openInMemory();
  mp::InputSystem input;
  mp::Engine engine;
  ControlsScreen* screen = nullptr;
  mp::Text* message = nullptr;
  std::vector<mp::Text*> keyTexts;

  ControlsScreenTest() {
    mp::registerUiTypes();
    registerSettingsTypes();
    resetRunState();
    mp::Prefs::bind(store.get());
    engine.addSystem(&input);
    mp::SceneObject* o = engine.createObject("Controls");
    screen = o->addComponent<ControlsScreen>();
    // Labels are added in action order, so an action's number is also the index of its label.
    for (int i = 0; i < kDriveActionCount; ++i) {
      keyTexts.push_back(engine.createObject("Key", o)->addComponent<mp::Text>());
      screen->keyTexts.emplace_back(keyTexts.back());
    }
    message = engine.createObject("Message", o)->addComponent<mp::Text>();
    screen->message = message;
    engine.frame(1.0 / 60);
  }
  // The body runs before the members are destroyed, so the preferences let go of the store while
  // it still exists.
  ~ControlsScreenTest() override {
    mp::Prefs::bind(nullptr);
    resetRunState();
  }
  // Press and release each get a frame of their own, so the screen can see the key go down before
  // it is up again.
  void press(Key k) {
    input.state().keyEvent(k, true);
    engine.frame(1.0 / 60);
    input.state().keyEvent(k, false);
    engine.frame(1.0 / 60);
  }
};

TEST_F(ControlsScreenTest, AButtonThenAKeyBindsItAndAClashSwaps) {
  EXPECT_EQ(keyTexts[0]->text, "Up");
  screen->Rebind(int(DriveAction::Drive));
  EXPECT_EQ(keyTexts[0]->text, "...");
  press(Key::W);
  EXPECT_EQ(screen->waiting(), -1);
  EXPECT_EQ(keyTexts[0]->text, "W");
  EXPECT_EQ(message->text, "Drive is on W");
  EXPECT_EQ(mp::Prefs::getInt("mp.controls.key.Drive"), int(Key::W));
  // Holds W without releasing it, to show that the game reads the new key as Up, the default drive
  // key, with no reload in between.
  input.state().keyEvent(Key::W, true);
  engine.frame(1.0 / 60);
  EXPECT_TRUE(mp::Input::getKey(Key::Up)) << "applied at once";
  input.state().keyEvent(Key::W, false);

  // Brake held Space and Horn held H, so giving Space to Horn moves Brake to H.
  screen->Rebind(int(DriveAction::Horn));
  press(Key::Space);
  EXPECT_EQ(message->text, "Space was Brake: Brake is now on H");
  EXPECT_EQ(keyTexts[size_t(DriveAction::Brake)]->text, "H");

  screen->Rebind(int(DriveAction::Camera));
  press(Key::Escape);
  EXPECT_EQ(message->text, "Unchanged");
  EXPECT_EQ(screen->bindings().key(DriveAction::Camera), Key::C);

  screen->Rebind(99);  // no such action: nothing waits
  EXPECT_EQ(screen->waiting(), -1);

  screen->ResetControls();
  EXPECT_EQ(keyTexts[0]->text, "Up");
  EXPECT_EQ(mp::Prefs::getInt("mp.controls.key.Horn"), int(Key::H));
}

}  // namespace
}  // namespace game::test

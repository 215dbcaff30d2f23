// Player input: the control schemes of "Controll", keyboard against touch and
// tilt, the down arrow, touch releases, the Steer fraction, Escape, the horn.

#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "game/truck/play/pause.h"
#include "game/truck/vehicle/input_system.h"
#include "game/truck/vehicle/truck_input.h"
#include "kits/truckkit/camera_switch.h"
#include "kits/truckkit/horn.h"
#include "tests/game/truck/truck_fixture.h"

namespace game::test {
namespace {

using namespace mp;

// Feeds keys, fingers and tilt into a scene's input object and follows them to the truck, the
// panels, the pause and the horn. The helper builds that object with its touch panels and hints;
// the truck is made separately, with the kit's controller or the game's drivetrain, and has to
// exist before the frame in which the inputs start and look for it. InputSystem serves both
// layouts and holds the touch values, while TruckInput passes them to a drivetrain truck. Tests
// call the touch handlers directly, as a button would, and step frames where a value has to travel
// further.
class InputTest : public TruckWorld {
 protected:
  SceneObject* controls = nullptr;
  SceneObject *wheelPanel = nullptr, *arrows = nullptr, *touch = nullptr, *pauseMenu = nullptr, *hints = nullptr;
  AudioSource* hornSource = nullptr;

  /// No set chosen in the truck menu: "Controll" is not stored.
  static constexpr int kNotChosen = -1;
  /// The scene's input object: both inputs, the horn and the pause, with the touch panels.
  InputSystem* inputSystem(InputType type, int controll) {
    // Leaving the key out is a case of its own: a stored 0 is a choice of the arrows, a missing
    // key is no choice at all.
    if (controll != kNotChosen) Prefs::setInt("Controll", controll);
    touch = engine.createObject("Touch");
    // Both panels are children of the touch panel, so hiding or destroying that one takes them
    // along.
    wheelPanel = engine.createObject("Wheel", touch);
    arrows = engine.createObject("Arrows", touch);
    pauseMenu = engine.createObject("PauseMenu");
    pauseMenu->setActive(false);
    controls = engine.createObject("Controls");
    hornSource = controls->addComponent<AudioSource>();
    // With automatic play off, a playing source means that a horn or brake sound was really
    // started.
    hornSource->playOnAwake = false;
    auto* horn = controls->addComponent<Horn>();
    horn->hornClip.ptr = silence("horn");
    horn->airBrakeClip.ptr = silence("air brake");
    controls->addComponent<Pause>()->PauseMenu = pauseMenu;
    auto* in = controls->addComponent<InputSystem>();
    in->controllType = type;
    in->sWheel = wheelPanel;
    in->arrowKeys = arrows;
    in->mobileControlls = touch;
    hints = engine.createObject("Hints");
    in->keyboardHints = hints;
    return in;
  }
  Horn* horn() { return controls->getComponent<Horn>(); }
};

TEST_F(InputTest, ControllChoosesThePanelsAndTheSteerSource) {
  struct Case {
    int controll;
    bool wheelShown, arrowsShown, wheelMode, tilt;
  };
  // 0 shows the arrows, 1 shows the wheel, and 2 steers by tilt and so shows neither.
  const Case cases[] = {{0, false, true, false, false}, {1, true, false, true, false}, {2, false, false, false, true}};
  for (const Case& k : cases) {
    InputSystem* in = inputSystem(InputType::Mobile, k.controll);
    frames(2);
    EXPECT_EQ(wheelPanel->activeSelf(), k.wheelShown) << k.controll;
    EXPECT_EQ(arrows->activeSelf(), k.arrowsShown) << k.controll;
    EXPECT_EQ(in->sWheelControl, k.wheelMode) << k.controll;
    EXPECT_EQ(in->accelInput, k.tilt) << k.controll;
    EXPECT_TRUE(touch->activeSelf()) << "mobile mode shows the touch panel";
    engine.destroy(controls);
    engine.destroy(touch);
  }
}

// The shipped levels say Keyboard; the touch layout must still come up on a
// phone and whenever the player chose a set in the menu.
TEST_F(InputTest, TheTouchLayoutComesUpByChoiceByAutoSwitchOrAtTheFirstFinger) {
  struct Case {
    const char* what;
    int controll;
    bool autoSwitch;
    int pointer;  ///< -1: none; 0: the mouse; 1: a finger
    bool mobile;
  };
  const Case cases[] = {
      {"nothing chosen, no finger: the keyboard layout", kNotChosen, false, -1, false},
      {"a mouse click is not a touch screen", kNotChosen, false, 0, false},
      {"a finger on the screen switches to touch", kNotChosen, false, 1, true},
      {"a set chosen in the menu shows it", 1, false, -1, true},
      {"autoSwitch, as before", kNotChosen, true, -1, true},
  };
  for (const Case& k : cases) {
    // Each case gets an empty store, or a set chosen in one case would carry over into the next.
    // The bind has to follow at once, because Prefs still points at the store just replaced.
    store = PrefStore::openInMemory();
    Prefs::bind(store.get());
    InputSystem* in = inputSystem(InputType::Keyboard, k.controll);
    in->autoSwitch = k.autoSwitch;
    frames(2);
    if (k.pointer >= 0) {
      keys().pointerEvent(k.pointer, {400, 300}, true);
      frames(1);
      // The finger is lifted again before the check, so the touch layout must stay after the touch
      // that brought it up.
      keys().pointerEvent(k.pointer, {400, 300}, false);
      frames(1);
    }
    EXPECT_EQ(in->mobile(), k.mobile) << k.what;
    EXPECT_EQ(touch->activeSelf(), k.mobile) << k.what;
    EXPECT_EQ(hints->activeSelf(), !k.mobile) << k.what << ": the key hints only with the keyboard layout";
    engine.destroy(controls);
    engine.destroy(touch);
    engine.destroy(hints);
    frames(1);
  }
}

// The two drivetrain trucks read no touch through their keyboard axes: the
// on-screen pedals and arrows reach them through TruckInput.
TEST_F(InputTest, OnTheTouchLayoutTheDrivetrainDrivesStopsAndStillTakesTheKeys) {
  ground();
  TruckController* truck = drivetrainTruck();
  truck->brakePower = 4000;  // as the shipped trucks have it
  InputSystem* in = inputSystem(InputType::Mobile, 0);
  controls->addComponent<TruckInput>();
  // The truck drops onto its wheels first, so that the distance measured later comes from driving.
  frames(30);
  Vec3 start = truck->object().position();
  for (int i = 0; i < 120; ++i) {
    in->Throttle();  // the held pedal, every frame
    in->Steer(true);
    frames(1);
  }
  EXPECT_GT(truck->motorInput, 0.99f);
  EXPECT_GT(truck->steerInput, 0.99f);
  EXPECT_GT(glm::length(truck->object().position() - start), 2) << "the pedal drives";
  EXPECT_GT(truck->object().position().x, start.x + 0.2f) << "the right arrow steers right";
  // Pedal and arrow are let go before the brake is pressed, so the throttle does not work against
  // it.
  in->ThrottleRelease();
  in->SteerRelease();
  in->Brake(true);
  frames(2);  // handed over this frame, on the wheels at the next physics step
  // Wheel 2 is the rear left one.
  EXPECT_EQ(wheelOf(&truck->object(), 2)->brakeTorque(), truck->brakePower) << "the on-screen brake brakes";
  seconds(4);
  EXPECT_LT(truck->CurrentSpeed, 0.5f) << "and stops the truck";
  in->Brake(false);
  frames(2);
  EXPECT_EQ(wheelOf(&truck->object(), 2)->brakeTorque(), 0);

  keys().keyEvent(Key::Up, true);
  frames(30);
  EXPECT_GT(truck->motorInput, 0.5f) << "a held key drives on the touch layout too";
  keys().keyEvent(Key::Up, false);
  // The key's axis eases back after the release, so a second passes before the input is expected
  // to be exactly 0.
  frames(60);
  EXPECT_EQ(truck->motorInput, 0) << "and lets go when released";
}

TEST_F(InputTest, TiltSteersInMobileModeButTheKeyboardOverridesItEveryFrame) {
  ground();
  KitController* kit = kitTruck();
  InputSystem* in = inputSystem(InputType::Mobile, 2);
  // Sideways tilt is multiplied by ten and limited to 1: 0.5 gives 5, which is held at 1.
  keys().setAcceleration({0.5f, 0, -0.8f});
  seconds(2);
  EXPECT_FLOAT_EQ(in->steerInput, 1) << "0.5 x 10 held to 1";
  EXPECT_FLOAT_EQ(kit->steerInput, 1);
  // The tilt is still in force when the mode changes, so a steer of 0 one frame later shows that
  // the keyboard axis overwrote it.
  in->controllType = InputType::Keyboard;
  frames(1);
  EXPECT_FLOAT_EQ(in->steerInput, 0) << "the Horizontal axis (no key) wins";
}

TEST_F(InputTest, KeyboardDownArrowHoldsTheHandbrakeAndCutsTheThrottle) {
  ground();
  KitController* kit = kitTruck();
  InputSystem* in = inputSystem(InputType::Keyboard, kNotChosen);
  frames(2);
  EXPECT_FALSE(touch->activeSelf()) << "keyboard mode hides the touch controls";
  keys().keyEvent(Key::Up, true);
  frames(10);
  EXPECT_EQ(kit->motorInput, 1);
  keys().keyEvent(Key::Up, false);
  keys().keyEvent(Key::Down, true);
  frames(10);
  // The down arrow would make the vertical axis negative; here it must give zero throttle and the
  // handbrake instead.
  EXPECT_EQ(in->motorInput, 0) << "down never reverses";
  EXPECT_TRUE(kit->handbrakeInput);
  keys().keyEvent(Key::Down, false);
  // R is a switch, not a held key: one press selects reverse, and after its release the up arrow
  // drives with -1.
  keys().keyEvent(Key::R, true);
  frames(1);
  keys().keyEvent(Key::R, false);
  keys().keyEvent(Key::Up, true);
  frames(10);
  EXPECT_TRUE(in->reversing);
  EXPECT_EQ(kit->motorInput, -1) << "R selects reverse";
}

TEST_F(InputTest, TouchReleasesOnlyActInMobileMode) {
  InputSystem* in = inputSystem(InputType::Keyboard, kNotChosen);
  // The values are set by hand and no frame runs in this test, so nothing but the release calls
  // can change them.
  in->motorInput = 1;
  in->steerInput = 0.7f;
  in->ThrottleRelease();
  in->SteerRelease();
  EXPECT_EQ(in->motorInput, 1);
  EXPECT_EQ(in->steerInput, 0.7f);
  in->controllType = InputType::Mobile;
  in->ThrottleRelease();
  in->SteerRelease();
  EXPECT_EQ(in->motorInput, 0);
  EXPECT_EQ(in->steerInput, 0);
}

TEST_F(InputTest, EachSteerMovesByThirtyFourTimesTheFrameTimeOfTheWayLeft) {
  InputSystem* in = inputSystem(InputType::Mobile, 0);
  frames(1);  // Time::deltaTime() is now 1/60
  in->Steer(true);
  // A step covers 34/60, about 0.567, of the way to the end: 0 goes to 0.567, then the remaining
  // 0.433 shrinks to bring it to 0.812.
  EXPECT_NEAR(in->steerInput, 34.0f / 60, 1e-5f);
  in->Steer(true);
  EXPECT_NEAR(in->steerInput, 34.0f / 60 + (1 - 34.0f / 60) * 34.0f / 60, 1e-5f);
  // The way left is now measured to -1: 0.812 - 1.812 x 0.567 is about -0.215, so one step the
  // other way already crosses the centre.
  in->Steer(false);
  EXPECT_LT(in->steerInput, 0.5f);
  // 34/30 is more than the whole way, so the step has to be limited; the steer lands on -1 and
  // does not overshoot.
  engine.frame(1.0 / 30);  // a frame of 1/34 s or more reaches the end at once
  in->Steer(false);
  EXPECT_FLOAT_EQ(in->steerInput, -1);
}

TEST_F(InputTest, EscapeHeldPausesEveryFrameInInputSystemButOnlyOnThePressInTruckInput) {
  ground();
  kitTruck();
  inputSystem(InputType::Keyboard, kNotChosen);
  frames(2);
  keys().keyEvent(Key::Escape, true);
  frames(1);
  EXPECT_EQ(Time::timeScale(), 0);
  // Resuming with the key still down shows the difference: InputSystem reads the held key and
  // pauses again in the next frame.
  controls->getComponent<Pause>()->Resume();
  frames(1);
  EXPECT_EQ(Time::timeScale(), 0) << "still held: paused again";
  keys().keyEvent(Key::Escape, false);
  frames(1);
  controls->getComponent<Pause>()->Resume();
  // The old input object and truck have to be gone before the second half, whose inputs look for a
  // player's truck of their own.
  engine.destroy(controls);
  engine.destroy(engine.findWithTag("Player"));
  frames(1);

  drivetrainTruck();
  inputSystem(InputType::Keyboard, kNotChosen);
  controls->addComponent<TruckInput>();
  frames(2);
  keys().keyEvent(Key::Escape, true);
  frames(1);
  EXPECT_EQ(Time::timeScale(), 0);
  controls->getComponent<Pause>()->Resume();
  // Two frames with the key still down must not bring the pause back, since TruckInput reacts to
  // the press itself.
  frames(2);
  EXPECT_EQ(Time::timeScale(), 1) << "holding the key does not pause again";
}

TEST_F(InputTest, ReleasingSpacePlaysTheAirBrakeEvenWithoutTheHorn) {
  ground();
  kitTruck();
  inputSystem(InputType::Keyboard, kNotChosen);
  frames(2);
  keys().keyEvent(Key::Space, true);
  frames(1);
  // Holding the brake is silent; the sound belongs to the release.
  EXPECT_FALSE(hornSource->isPlaying());
  keys().keyEvent(Key::Space, false);
  frames(1);
  EXPECT_TRUE(hornSource->isPlaying());
  // The horn and the air brake share one source, so its clip tells which of them is playing.
  EXPECT_EQ(hornSource->clip.get(), horn()->airBrakeClip.get());
}

TEST_F(InputTest, TruckInputBrakeLightsAndCameraSwitch) {
  ground();
  TruckController* truck = drivetrainTruck();
  auto* light = engine.createObject("Brake light", &truck->object())->addComponent<Light>();
  truck->backLights = {light};
  truck->backLightMaterial.ptr = std::make_shared<Material>();
  inputSystem(InputType::Keyboard, kNotChosen);
  auto* in = controls->addComponent<TruckInput>();
  auto* cams = engine.createObject("Cameras")->addComponent<CameraSwitch>();
  cams->cameras = {engine.createObject("A")->addComponent<Camera>(), engine.createObject("B")->addComponent<Camera>()};
  frames(2);
  EXPECT_TRUE(in->started);
  EXPECT_EQ(in->truckController.get(), truck);
  // Called directly, as the on-screen pedal would: the throttle goes to -1, the lamps to full and
  // the material's glow to 0.1 within the call, without a frame.
  in->Brake();
  EXPECT_EQ(in->ThrottleInput, -1);
  EXPECT_EQ(light->intensity, 1);
  EXPECT_FLOAT_EQ(truck->backLightMaterial->getFloat("_Intensity"), 0.1f);
  in->Throttle_Brake_Ralease();
  EXPECT_EQ(light->intensity, 0);
  keys().keyEvent(Key::C, true);
  frames(1);
  // C moves on from the first camera to the second and has to switch the first one off.
  EXPECT_EQ(cams->index, 1);
  EXPECT_FALSE(cams->cameras[0]->enabled());
}

TEST_F(InputTest, ATruckWithoutItsDriveLeavesTheInputsInert) {
  ground();
  truckBody({0, 1.2f, 0});  // neither drivetrain nor kit controller
  InputSystem* in = inputSystem(InputType::Keyboard, kNotChosen);
  auto* ti = controls->addComponent<TruckInput>();
  keys().keyEvent(Key::Up, true);
  frames(5);
  // The start routine counts as done although it found no drive; both references stay empty, and
  // the held key must neither crash the inputs nor reach the throttle.
  EXPECT_TRUE(ti->started);
  EXPECT_FALSE(ti->truckController);
  EXPECT_FALSE(in->controller);
  EXPECT_EQ(in->motorInput, 0);
}

}  // namespace
}  // namespace game::test

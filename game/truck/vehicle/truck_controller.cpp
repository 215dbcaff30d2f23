/*
 * Drives a truck on wheel colliders and derives its speed, gear and revs. InputKeyboard or Move
 * store the driver's wishes; fixedUpdate turns them into torque, braking and steering in Engine,
 * then moves the wheel models and switches the particles. update refreshes CurrentSpeed and
 * Reversng, which Engine and the gear logic read. GearChanging, launched by start, runs beside
 * them and shifts currentGear. In Wheel_Colliders, entries 0 and 1 steer while 2 and 3 drive and
 * brake, so the order of that list matters.
 */
#include "game/truck/vehicle/truck_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/content/scene_manager.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/wheel_collider.h"
#include "engine/prefs/prefs.h"
#include "engine/render/light.h"
#include "game/shared/play/pref_keys.h"
#include "game/truck/vehicle/truck_audio.h"
#include "game/truck/vehicle/truck_lights.h"
#include "kits/drive/drive_input.h"
#include "kits/drive/wheel_set.h"

namespace game {

using namespace mp;

namespace {
constexpr const char* kIntensity = "_Intensity";
}

void TruckController::registerType() {
  TypeRegistry::global()
      .add<TruckController>("TruckController")
      .field("canControl", &TruckController::canControl)
      .field("Wheel_Colliders", &TruckController::Wheel_Colliders)
      .field("extra_Rear_Left_WC", &TruckController::extra_Rear_Left_WC)
      .field("extra_Rear_Right_WC", &TruckController::extra_Rear_Right_WC)
      .field("Wheel_Transforms", &TruckController::Wheel_Transforms)
      .field("extra_Rear_Left_T", &TruckController::extra_Rear_Left_T)
      .field("extra_Rear_Right_T", &TruckController::extra_Rear_Right_T)
      .field("MaxSpeed", &TruckController::MaxSpeed)
      .field("numberOfGears", &TruckController::numberOfGears)
      .field("GearShiftDelay", &TruckController::GearShiftDelay)
      .runtime("currentGear", &TruckController::currentGear)
      .runtime("GearFactor", &TruckController::GearFactor)
      .runtime("rigid", &TruckController::rigid)
      .runtime("Revs", &TruckController::Revs)
      .field("backLights", &TruckController::backLights)
      .field("frontLight", &TruckController::frontLight)
      .field("backLightMaterial", &TruckController::backLightMaterial)
      .field("SteeringWheelTransform", &TruckController::SteeringWheelTransform)
      .runtime("CurrentSpeed", &TruckController::CurrentSpeed)
      .runtime("audioTruck", &TruckController::audioTruck)
      .field("motorPower", &TruckController::motorPower)
      .field("brakePower", &TruckController::brakePower)
      .field("maxSteer", &TruckController::maxSteer)
      .field("minSteer", &TruckController::minSteer)
      .runtime("steerInput", &TruckController::steerInput)
      .runtime("motorInput", &TruckController::motorInput)
      .runtime("brakeInput", &TruckController::brakeInput)
      .field("CentreOfMass", &TruckController::CentreOfMass)
      .field("smoke", &TruckController::smoke)
      .field("roadParticle", &TruckController::roadParticle)
      .field("smokeSpeedLimit", &TruckController::smokeSpeedLimit)
      .field("gearRatio", &TruckController::gearRatio)
      .runtime("Reversng", &TruckController::Reversng)
      .runtime("velocity", &TruckController::velocity)
      .runtime("localVel", &TruckController::localVel)
      .runtime("isGrounded", &TruckController::isGrounded)
      .runtime("steadyBrake", &TruckController::steadyBrake)
      .runtime("brakeHeld", &TruckController::brakeHeld);
}

// Returns null for an index past the list as well as for an empty reference, so callers test only
// the pointer. The index must not be negative, as only the upper end is checked.
WheelCollider* TruckController::wheel(int i) const {
  return i < int(Wheel_Colliders.size()) ? Wheel_Colliders[size_t(i)].get() : nullptr;
}

// Content may list fewer ratios than gears; a missing one drives at 1 rather
// than reading past the list.
float TruckController::ratioOf(int gear) const {
  // With three ratios listed, gear 2 uses the last one and gear 3 drives at 1.
  if (gear < 0 || gear >= int(gearRatio.size())) return 1;
  return gearRatio[size_t(gear)];
}

// Reaches the engine source through TruckAudio on every call; before TruckAudio has set its
// audioSource, nothing happens.
void TruckController::setEngineVolume(float v) {
  if (TruckAudio* a = audioTruck.get())
    if (AudioSource* s = a->audioSource.get()) s->volume = v;
}

void TruckController::start() {
  if (SceneObject* lights = frontLight.get()) {
    lights->setActive(TruckLights::headlightsWantedNow());
  }
  audioTruck = object().getComponent<TruckAudio>();
  if (WheelCollider* w = wheel(0))
    if (Rigidbody* b = w->attachedRigidbody()) b->setCenterOfMass(CentreOfMass);
  rigid = object().getComponent<Rigidbody>();
  // Covers a first wheel that exists but has no body attached: the centre of mass then goes to the
  // truck's own body.
  if (rigid && wheel(0) && !wheel(0)->attachedRigidbody()) rigid->setCenterOfMass(CentreOfMass);
  startRoutine(GearChanging());
  for (auto& l : backLights)
    if (Light* light = l.get()) light->intensity = 0;
  if (Material* m = backLightMaterial.get()) m->setFloat(kIntensity, 0);
  if (ParticleSystem* p = smoke.get()) emSmoke = p->emission();
  if (ParticleSystem* p = roadParticle.get()) emRoad = p->emission();
}

void TruckController::update() {
  if (SceneObject* sw = SteeringWheelTransform.get()) {
    float angle = wheel(0) ? wheel(0)->steerAngle() : 0.0f;
    // Built afresh from the truck's rotation each frame instead of turned a little further, so no
    // error adds up.
    sw->setRotation(object().rotation() * glm::angleAxis(glm::radians(kSteeringWheelTurns * angle), kForward));
  }
  Rigidbody* body = rigid.get();
  Vec3 v = body ? body->velocity() : Vec3(0);
  CurrentSpeed = glm::length(v) * kMphPerMs;
  velocity = v;
  localVel = object().inverseTransformDirection(v);
  // Standing still counts as reversing too: a forward speed of exactly 0 gives true. Engine then
  // leaves out the gear ratio, and GearChanging selects gear 0.
  Reversng = !(localVel.z > 0);
}

// The drivetrain's wheel models follow in the physics step (the other drives
// follow once a frame), and Engine reads the brake key there.
void TruckController::fixedUpdate() {
  Engine();
  WheelAlign();
  Smoke();
}

// The result is a complete wheel angle, not a step added to the last one. It scales with dt, so a
// different physics step changes the steering unless kSteerRate is adjusted. With minSteer 10,
// maxSteer 30 and MaxSpeed 100, the factor at speed 25 is 10 + 0.75 * 20 = 25.
float TruckController::steerAngleFor(float input, float speedMs, float dt) const {
  // The factor falls linearly from maxSteer at rest to minSteer at s = MaxSpeed and
  // goes on falling beyond it: it is deliberately not clamped.
  return input * (minSteer + (1 - speedMs / MaxSpeed) * (maxSteer - minSteer)) * dt * kSteerRate;
}

void TruckController::Engine() {
  float t = motorPower * motorInput;
  // The gear ratio applies only when rolling forward. With motorPower 1000, input 0.5 and ratio 2
  // each driven wheel gets 1000, but 500 when Reversng is set.
  if (!Reversng) t *= ratioOf(currentGear);
  WheelCollider* rl = wheel(2);
  WheelCollider* rr = wheel(3);
  for (WheelCollider* w : {rl, rr})
    if (w) w->setMotorTorque(t);
  // The brake key is read here, inside the physics step and whatever the input
  // source: the drivetrain brakes while it is held at the step. Control off
  // (fuel out, finish) holds the truck on its brakes, as the pedal would.
  bool braking = drive::brakeKeyHeld() || brakeHeld || !canControl;
  for (WheelCollider* w : {rl, rr}) {
    if (!w) continue;
    // Undoes the motor torque set above, so the engine does not push against the brakes.
    if (braking) w->setMotorTorque(0);
    // brakeInput counts only while braking, steadyBrake in every step. With 3000 and 50 the wheel
    // gets 3050 when braking and 50 otherwise. With control off, the strong brake depends on
    // releaseControl having stored brakePower in brakeInput.
    w->setBrakeTorque((braking ? brakeInput : 0.0f) + steadyBrake);
  }
  Rigidbody* body = rigid.get();
  float s = body ? glm::length(body->velocity()) : 0.0f;
  float angle = steerAngleFor(steerInput, s, Time::deltaTime());
  for (int i = 0; i < 2; ++i)
    if (WheelCollider* w = wheel(i)) w->setSteerAngle(angle);
  CalculateRevs();
}

// Finds how far the speed has climbed through the current gear's share of MaxSpeed, and eases
// GearFactor towards it. With 5 gears and MaxSpeed 100, gear 1 spans 0.2 to 0.4, so a speed of 30
// gives a target of 0.5. Counting at least one gear avoids a division by zero.
void TruckController::CalculateGearFactor() {
  float n = float(std::max(numberOfGears, 1));
  float f = std::abs(CurrentSpeed / MaxSpeed);
  float lo = (1 / n) * float(currentGear);
  float hi = (1 / n) * float(currentGear + 1);
  float target = hi > lo ? std::clamp((f - lo) / (hi - lo), 0.0f, 1.0f) : 0.0f;
  GearFactor = glm::mix(GearFactor, target, std::min(1.0f, Time::deltaTime() * kGearFactorRate));
}

void TruckController::CalculateRevs() {
  // Has to come first, as Revs is built from the GearFactor it updates.
  CalculateGearFactor();
  float x = float(currentGear) / float(std::max(numberOfGears, 1));
  // The argument is the gear's share of all gears: gear 2 of 5 asks the curve for 0.4.
  float lower = CurveFactor(x);
  Revs = ULerp(lower, 1, GearFactor);
}

// Checks the speed at intervals and moves at most one gear per check. With 5 gears, gear 1 shifts
// up above 0.4 of MaxSpeed and down below 0.2. Off the ground the gear is held, since both
// branches ask for isGrounded.
Routine TruckController::GearChanging() {
  co_await WaitSeconds(kGearCheckInterval);
  while (true) {
    if (Reversng) {
      // Drops straight to the lowest gear, with no shift sound or change of volume.
      if (isGrounded) currentGear = 0;
    } else if (isGrounded) {
      float n = float(std::max(numberOfGears, 1));
      float f = std::abs(CurrentSpeed / MaxSpeed);
      float down = (1 / n) * float(currentGear);
      float up = (1 / n) * float(currentGear + 1);
      TruckAudio* audio = audioTruck.get();
      if (currentGear >= 1 && f < down) {
        setEngineVolume(kDownshiftVolume);
        if (audio) audio->ChangeGear();
        co_await NextFrame{};
        setEngineVolume(kShiftedVolume);
        --currentGear;
      } else if (f > up && currentGear < numberOfGears - 1) {
        setEngineVolume(kUpshiftVolume);
        if (audio) audio->ChangeGear();
        co_await WaitSeconds(GearShiftDelay);
        setEngineVolume(kShiftedVolume);
        // The gear changes only after the delay, so Engine keeps using the old ratio during the
        // shift.
        ++currentGear;
      }
    }
    // Needed on every pass: when no shift is due, this is the loop's only wait, and without it the
    // routine would never give control back.
    co_await WaitSeconds(kGearCheckInterval);
  }
}

void TruckController::WheelAlign() {
  // The first wheel alone decides whether the truck counts as grounded, and with it whether gears
  // may change.
  if (WheelCollider* w0 = wheel(0)) isGrounded = w0->getGroundHit(wHit);
  else isGrounded = false;
  drive::WheelList wheels(Wheel_Colliders);
  // Only the first four colliders are paired with Wheel_Transforms, and fewer are accepted; the
  // extra rear pair follows separately below.
  drive::followWheels(wheels.first(std::min<size_t>(wheels.size(), 4)), Wheel_Transforms);
  drive::followWheel(extra_Rear_Left_WC.get(), extra_Rear_Left_T.get());
  drive::followWheel(extra_Rear_Right_WC.get(), extra_Rear_Right_T.get());
}

// The two effects split at smokeSpeedLimit: below it smoke shows while the throttle is positive,
// and from the limit upwards the road particles run instead. Emission is switched only when the
// wanted state differs.
void TruckController::Smoke() {
  bool slow = CurrentSpeed < smokeSpeedLimit;
  bool wantSmoke = slow && motorInput > 0;
  bool wantDust = !slow;
  if (emSmoke.enabled() != wantSmoke) emSmoke.setEnabled(wantSmoke);
  if (emRoad.enabled() != wantDust) emRoad.setEnabled(wantDust);
}

void TruckController::InputKeyboard() {
  const drive::DriveInput keys = drive::keyboardInput();
  if (canControl) {
    steerInput = keys.steer;
    if (CurrentSpeed < MaxSpeed) motorInput = keys.throttle;
    // The hand brake is all or nothing here, and Engine applies the stored value only while its
    // own braking test holds.
    brakeInput = keys.handbrake ? brakePower : 0.0f;
  } else {
    releaseControl();
  }
}

// Without control the driver's last throttle must not drive on: no motor, no
// steer, the brake on.
void TruckController::releaseControl() {
  motorInput = 0;
  steerInput = 0;
  brakeInput = brakePower;
}

void TruckController::Move(float steer, float throttle, float brake, bool brakeHeldOnScreen) {
  // Stored before control is checked, so the on-screen brake's state stays current without
  // control.
  brakeHeld = brakeHeldOnScreen;
  if (canControl) {
    steerInput = steer;
    if (CurrentSpeed < MaxSpeed) motorInput = throttle;
    // Taken as a brake torque without scaling, like brakePower, since Engine passes it straight to
    // the wheels.
    brakeInput = brake;
  } else {
    releaseControl();
  }
}

}  // namespace game

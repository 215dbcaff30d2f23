/*
 * Moves an object according to whichever of its named states is playing. The playing state is kept
 * as a name and looked up again when needed, so replacing the list leaves no dangling pointer;
 * ensureState repairs a name that no longer matches. Play switches through enter, while update
 * hands Walk states to walk. Both enter and walk maintain the bob offset, which must match what
 * the bob has added to the object's height.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"

namespace mp {

namespace {
constexpr float kTwoPi = 6.28318530718f;
}

void Animator::registerType() {
  TypeRegistry::global().addEnum<AnimatorMotion>(
      "AnimatorMotion", {{"None", int(AnimatorMotion::None)}, {"Walk", int(AnimatorMotion::Walk)}});
  TypeRegistry::global()
      .add<Animator>("Animator")
      .field("states", &Animator::states_)
      .field("defaultState", &Animator::defaultState_)
      .runtime("currentState", &Animator::current_)
      .op("Play", ArgKind::String, [](Animator& a, const Arg& arg) { a.Play(std::get<std::string>(arg)); });
}

const AnimatorState* Animator::find(const std::string& name) const {
  for (auto& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

bool Animator::hasState(const std::string& name) const { return find(name) != nullptr; }

// Falls back from the current name to the default, then to the first state. With states idle and
// walk and default walk, a stale "run" becomes "walk"; with no states the name ends up empty.
void Animator::ensureState() const {
  if (!current_.empty() && find(current_)) return;
  current_.clear();
  if (!defaultState_.empty() && find(defaultState_)) current_ = defaultState_;
  else if (!states_.empty()) current_ = states_.front().name;
}

const std::string& Animator::currentState() const {
  ensureState();
  return current_;
}

void Animator::awake() {
  for (size_t i = 0; i < states_.size(); ++i)
    for (size_t k = i + 1; k < states_.size(); ++k)
      if (states_[i].name == states_[k].name)
        Log::errorf("Animator on \"{}\": states/{} repeats the name \"{}\" of states/{}; the first one plays",
                    object().path(), k, states_[k].name, i);
  if (!defaultState_.empty() && !find(defaultState_))
    Log::errorf("Animator on \"{}\": defaultState \"{}\" is not one of its states", object().path(), defaultState_);
  ensureState();
}

void Animator::setStates(std::vector<AnimatorState> states) {
  states_ = std::move(states);
  ensureState();
}

void Animator::Play(const std::string& name) {
  const AnimatorState* s = find(name);
  if (!s) {
    Log::warnf("Animator on \"{}\": no state \"{}\"; still playing \"{}\"", object().path(), name, currentState());
    return;
  }
  // Playing the state that is already current also lands here, restarting its bob from phase zero.
  enter(*s);
}

void Animator::enter(const AnimatorState& s) {
  // Leave the old state's bob behind so the object rests at its path height.
  if (bobOffset_ != 0) {
    Vec3 p = object().position();
    p.y -= bobOffset_;
    object().setPosition(p);
  }
  bobOffset_ = 0;
  bobPhase_ = 0;
  current_ = s.name;
}

void Animator::update() {
  ensureState();
  const AnimatorState* s = find(current_);
  if (!s) return;
  float dt = Time::deltaTime();
  if (dt <= 0) return;
  if (s->motion == AnimatorMotion::Walk) walk(*s, dt);
}

void Animator::walk(const AnimatorState& s, float dt) {
  SceneObject& o = object();
  Vec3 pos = o.position();
  if (SceneObject* target = s.target.get()) {
    Vec3 to = target->position() - pos;
    to.y = 0;
    float dist = glm::length(to);
    // Returning before the bob advances leaves the object at its present bob height, with the
    // offset still recorded for enter to remove.
    if (s.stopDistance > 0 && dist <= s.stopDistance) return;
    if (dist > 1e-4f) {
      // Yaw about Y: forward (Z) turns toward right (X) for positive angles.
      Vec3 f = o.forward();
      float current = std::atan2(f.x, f.z);
      float wanted = std::atan2(to.x, to.z);
      // Wraps the difference into half a turn either way, so the shorter side is taken: from 170
      // to -170 degrees, -340 becomes 20.
      float delta = std::remainder(wanted - current, kTwoPi);
      float maxTurn = glm::radians(s.turnSpeed) * dt;
      o.setRotation(glm::angleAxis(std::clamp(delta, -maxTurn, maxTurn), kUp) * o.rotation());
    }
  }
  Vec3 f = o.forward();
  f.y = 0;
  // A forward that points almost straight up or down has no flat direction to normalize, so the
  // object then stays in place horizontally.
  if (glm::length(f) > 1e-4f) pos += glm::normalize(f) * s.speed * dt;
  bobPhase_ = std::fmod(bobPhase_ + kTwoPi * s.bobFrequency * dt, kTwoPi);
  float bob = s.bobHeight * std::sin(bobPhase_);
  // Only the change in bob is applied: going from 0.01 to 0.03 raises the object by 0.02, so
  // height set by other code is kept.
  pos.y += bob - bobOffset_;
  bobOffset_ = bob;
  o.setPosition(pos);
}

}  // namespace mp

/*
 * Reads one animator state from a JSON object, giving each key to the loader for its field's type.
 * Values collect in a local state that replaces the caller's only after the name and range checks,
 * so a throw leaves the previous state intact.
 */
#include "engine/anim/animator_state.h"

namespace mp {

void FieldTraits<AnimatorState>::load(AnimatorState& v, const Json& j, LoadContext& ctx) {
  if (!j.is_object()) detail::fieldFail("an object with a \"name\"", j);
  AnimatorState s;
  bool named = false;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    try {
      if (key == "name") {
        FieldTraits<std::string>::load(s.name, *it, ctx);
        named = true;
      } else if (key == "motion") {
        FieldTraits<AnimatorMotion>::load(s.motion, *it, ctx);
      } else if (key == "speed") {
        FieldTraits<float>::load(s.speed, *it, ctx);
      } else if (key == "turnSpeed") {
        FieldTraits<float>::load(s.turnSpeed, *it, ctx);
      } else if (key == "bobHeight") {
        FieldTraits<float>::load(s.bobHeight, *it, ctx);
      } else if (key == "bobFrequency") {
        FieldTraits<float>::load(s.bobFrequency, *it, ctx);
      } else if (key == "stopDistance") {
        FieldTraits<float>::load(s.stopDistance, *it, ctx);
      } else if (key == "target") {
        FieldTraits<Ref<SceneObject>>::load(s.target, *it, ctx);
      } else {
        throw FieldError("", "unknown key \"" + key +
                                 "\" (known: name, motion, speed, turnSpeed, bobHeight, bobFrequency, "
                                 "stopDistance, target)");
      }
    } catch (FieldError& e) {
      // Nested loaders report a pointer relative to their own value, so the key is put in front:
      // "/ref" inside target becomes "/target/ref". The unknown-key error thrown above passes
      // through here too.
      throw FieldError("/" + key + e.pointer, e.what());
    }
  }
  if (!named || s.name.empty()) throw FieldError("/name", "a state needs a non-empty name");
  // Animator::walk relies on this: a negative turnSpeed would hand std::clamp a lower bound above
  // its upper one, which is undefined.
  if (s.speed < 0 || s.turnSpeed < 0 || s.bobHeight < 0 || s.bobFrequency < 0 || s.stopDistance < 0)
    throw FieldError("", "speed, turnSpeed, bobHeight, bobFrequency and stopDistance must not be negative");
  v = std::move(s);
}

}  // namespace mp

#pragma once
// One named state of an Animator and how content describes it:
//   {"name": "walk", "motion": "Walk", "speed": 1.2, "turnSpeed": 180,
//    "bobHeight": 0.03, "bobFrequency": 2, "target": {"ref": "bus"}}
// Everything but the name is optional.

#include <string>

#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace mp {

/// What a state does to its object while it plays.
enum class AnimatorMotion {
  None = 0,  ///< holds still
  Walk = 1,  ///< moves forward at `speed` with a vertical bob, turning toward `target`
};

struct AnimatorState {
  std::string name;
  AnimatorMotion motion = AnimatorMotion::None;
  float speed = 1.2f;        ///< walk: metres per second along the object's flat forward, >= 0
  float turnSpeed = 180;     ///< walk: degrees per second of turning toward the target, >= 0
  float bobHeight = 0.03f;   ///< walk: metres above and below the path, >= 0
  float bobFrequency = 2;    ///< walk: bobs per second, >= 0
  float stopDistance = 0;    ///< walk: metres from the target at which walking stops; 0 never
  Ref<SceneObject> target;   ///< walk: object to turn toward; empty walks straight
};

template <>
struct FieldTraits<AnimatorState> {
  // The registry has no kind for records; tools see the list and its type name.
  static constexpr FieldKind kind = FieldKind::List;
  static std::string typeName() { return "AnimatorState"; }
  static void load(AnimatorState& v, const Json& j, LoadContext& ctx);
  static void copy(AnimatorState& d, const AnimatorState& s, const Remap& r) {
    d = s;
    d.target = r(s.target.get());
  }
  static SceneObject* objectAt(const AnimatorState& v) { return v.target.get(); }
};

}  // namespace mp

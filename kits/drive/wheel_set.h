#pragma once
// A vehicle's wheel set: physics wheels (colliders) with the models that show
// them. The lists stay in each controller, under the field names its content
// uses; these functions are what every drivetrain does with them.
//
// Models follow their wheels once a frame (suspension travel and spin
// included); a missing wheel or model skips that pair only. Steering aims the
// steered wheels by the Ackermann geometry of steering.h, measured from the
// wheels' places on the body each time, so a retuned axle needs no setting.

#include <span>

#include "engine/core/handle.h"

namespace mp {
class SceneObject;
class WheelCollider;
}  // namespace mp

namespace mp::drive {

using WheelList = std::span<const Ref<WheelCollider>>;
using ModelList = std::span<const Ref<SceneObject>>;

/// Gives `model` the world pose of `wheel`; either may be null.
void followWheel(const WheelCollider* wheel, SceneObject* model);
/// models[firstModel + i] follows wheels[i]; models past the list's end are missing.
void followWheels(WheelList wheels, ModelList models, size_t firstModel = 0);

/// Turns the `steered` wheels for the inner wheel's `innerDegrees` (+ right),
/// each by the Ackermann angle at its own track; the `rear` wheels give the
/// wheelbase (none: every steered wheel takes `innerDegrees`).
void steerWheels(WheelList steered, WheelList rear, float innerDegrees);

}  // namespace mp::drive

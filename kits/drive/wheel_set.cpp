/*
 * Poses wheel models from their physics wheels and aims the steered wheels. Both jobs work on
 * lists the caller owns and keep no state between calls; an empty entry is passed over.
 */
#include "kits/drive/wheel_set.h"

#include "engine/core/scene_object.h"
#include "engine/physics/wheel_collider.h"
#include "kits/drive/steering.h"

namespace mp::drive {

void followWheel(const WheelCollider* wheel, SceneObject* model) {
  if (!wheel || !model) return;
  Vec3 p;
  Quat q;
  wheel->getWorldPose(p, q);
  model->setWorldPose(p, q);
}

// With two steered wheels modelled first, firstModel = 2 pairs wheels[0] with models[2].
void followWheels(WheelList wheels, ModelList models, size_t firstModel) {
  for (size_t i = 0; i < wheels.size(); ++i) {
    size_t m = firstModel + i;
    followWheel(wheels[i].get(), m < models.size() ? models[m].get() : nullptr);
  }
}

void steerWheels(WheelList steered, WheelList rear, float innerDegrees) {
  SteeringGeometry g;
  // Every wheel must be measured before any is turned, since each angle depends on the finished
  // averages.
  for (auto& w : steered)
    if (WheelCollider* wc = w.get()) g.addSteered(wc->object().localPosition());
  for (auto& w : rear)
    if (WheelCollider* wc = w.get()) g.addRear(wc->object().localPosition());
  for (auto& w : steered)
    if (WheelCollider* wc = w.get()) wc->setSteerAngle(g.angle(innerDegrees, wc->object().localPosition().x));
}

}  // namespace mp::drive

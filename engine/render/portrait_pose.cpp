/*
 * Swaps an object's local pose and its camera's field of view between a landscape and a portrait
 * framing when the screen's orientation flips.
 */
#include "engine/render/portrait_pose.h"

#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"

namespace mp {

void PortraitPose::apply() {
  const bool portrait = Screen::height() > Screen::width();
  if (portrait == portraitApplied_) return;
  SceneObject& o = object();
  auto* cam = o.getComponent<Camera>();
  // Reached first on a turn to portrait, as portraitApplied_ starts false, so this saves the
  // landscape framing just before it is overwritten.
  if (!haveLandscape_) {
    landscapePosition_ = o.localPosition();
    landscapeRotation_ = o.localRotation();
    landscapeFov_ = cam ? cam->fieldOfView : fieldOfView;
    haveLandscape_ = true;
  }
  o.setLocalPosition(portrait ? position : landscapePosition_);
  o.setLocalRotation(portrait ? eulerDegrees(rotation) : landscapeRotation_);
  if (cam) cam->fieldOfView = portrait ? fieldOfView : landscapeFov_;
  portraitApplied_ = portrait;
}

}  // namespace mp

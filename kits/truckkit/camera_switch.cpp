/*
 * Keeps one camera of a list live: stepping and direct selection both end in select(), which
 * stores the index and rewrites the enabled state of the whole list.
 */
#include "kits/truckkit/camera_switch.h"

#include "engine/core/registry.h"
#include "engine/render/camera.h"

namespace mp {

void CameraSwitch::registerType() {
  TypeRegistry::global()
      .add<CameraSwitch>("CameraSwitch")
      .field("cameras", &CameraSwitch::cameras)
      .field("index", &CameraSwitch::index)
      .op("NextCamera", &CameraSwitch::nextCamera);
}

void CameraSwitch::nextCamera() {
  if (cameras.empty()) return;
  // With three cameras, index 2 gives (2 + 1) % 3 = 0.
  select((index + 1) % int(cameras.size()));
}

void CameraSwitch::select(int i) {
  if (i < 0 || i >= int(cameras.size())) return;
  index = i;
  for (int k = 0; k < int(cameras.size()); ++k)
    if (Camera* c = cameras[size_t(k)].get()) c->setEnabled(k == i);
}

}  // namespace mp

#include "game/truck/play/overlay_clearance.h"

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/rect_transform.h"
#include "game/shared/play/pref_keys.h"

namespace game {

void OverlayClearance::registerType() {
  mp::TypeRegistry::global().add<OverlayClearance>("OverlayClearance").field("shift", &OverlayClearance::shift);
}

// The overlays decide when they are created; so does this, with the same test.
void OverlayClearance::awake() {
  if (!keys::isYes(mp::Prefs::getInt(keys::kShowFps))) return;
  if (auto* rt = object().getComponent<mp::RectTransform>()) rt->anchoredPosition += shift;
}

}  // namespace game

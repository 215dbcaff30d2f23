/*
 * Shows or hides one referenced object by the night flag. The flag is read when the component is
 * enabled, so a later change waits for the next enable.
 */
#include "game/bus/play/daylight_only.h"

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "game/shared/play/common_info.h"

namespace game {

void DaylightOnly::registerType() {
  mp::TypeRegistry::global().add<DaylightOnly>("DaylightOnly").field("target", &DaylightOnly::target);
}

void DaylightOnly::onEnable() {
  if (mp::SceneObject* t = target.get()) t->setActive(!CommonInfo::isOffRoadNigh);
}

}  // namespace game

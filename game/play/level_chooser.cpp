/*
 * Switches on one level root by its stored index and switches the others off when the scene is
 * created.
 */
#include "game/play/level_chooser.h"

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/prefs/prefs.h"
#include "game/play/pref_keys.h"

namespace game {

using namespace mp;

void LevelChooser::registerType() {
  TypeRegistry::global().add<LevelChooser>("LevelChooser").field("Levels", &LevelChooser::Levels);
}

void LevelChooser::awake() {
  // With no roots, even the fallback index 0 would be out of range.
  if (Levels.empty()) return;
  int id = Prefs::getInt(keys::kLevelId, 0);
  if (id < 0 || id >= int(Levels.size())) {
    Log::warnf("\"LevelID\" {} names no level of this scene ({} levels); playing level 0", id, Levels.size());
    id = 0;
  }
  for (int i = 0; i < int(Levels.size()); ++i)
    if (SceneObject* root = Levels[size_t(i)].get()) root->setActive(i == id);
}

}  // namespace game

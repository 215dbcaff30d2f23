#pragma once
// The first truck level's hints (FirstLevelHints) on the truck HUD: shown on
// level 0 until a finish there marks them seen (keys::hintsSeen(keys::kHintsTruck)),
// worded for the keyboard until a control set is chosen in the menu
// ("Controll": 0 arrows, 1 wheel, 2 tilt). Running out of fuel hides them and
// they come back next time.

#include <optional>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "game/shared/play/first_level_hints.h"

namespace game {

class TruckHints : public mp::Behaviour {
 public:
  /// The hint box; its "Text" child (or itself) carries the words.
  mp::Ref<mp::SceneObject> hint;

  const FirstLevelHints* hints() const { return hints_ ? &*hints_ : nullptr; }

  void start() override;
  void update() override;
  static void registerType();

 private:
  void showHint();
  std::optional<FirstLevelHints> hints_;
  std::string shown_;
};

}  // namespace game

/*
 * Turns menu clicks into the settings a level scene starts from. start() clones the buttons, a
 * mode click goes through choose(), and a variant click changes only mode; both paths end in
 * RefreshLevels(). That reads progress and stars from Prefs and gives the open buttons a listener
 * leading to LevelButtonClick(), which copies the choice to CommonInfo and starts the load.
 * buttons and clickIds_ are parallel lists, so an index must mean the same button in both, and
 * ProcessLevels() has to run before a refresh can show anything.
 */
#include "game/bus/menus/level_manager.h"

#include <charconv>

#include <fmt/format.h>

#include "engine/content/scene_manager.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/bus/play/ui_marks.h"
#include "game/shared/play/common_info.h"
#include "game/shared/play/level_stars.h"
#include "game/shared/play/pref_keys.h"

namespace game {

using namespace mp;

void LevelManager::registerType() {
  using L = LevelManager;
  TypeRegistry::global()
      .add<LevelManager>("LevelManager")
      .field("loadingPanel", &L::loadingPanel)
      .field("levelButton", &L::levelButton)
      .field("parent", &L::parent)
      .field("maxLevel", &L::maxLevel)
      .field("modeText", &L::modeText)
      .field("normalButton", &L::normalButton)
      .field("timerButton", &L::timerButton)
      .runtime("buttons", &L::buttons)
      .runtime("startIndex", &L::startIndex)
      .runtime("endIndex", &L::endIndex)
      .runtime("mode", &L::mode)
      .runtime("levelName", &L::levelName)
      .op("CityParkingClick", &L::CityParkingClick)
      .op("DesertParkingClick", &L::DesertParkingClick)
      .op("PickupCityClick", &L::PickupCityClick)
      .op("PickupOffRoadClick", &L::PickupOffRoadClick)
      .op("OffRoadNighMode", &L::OffRoadNighMode)
      .op("NormalModeClick", &L::NormalModeClick)
      .op("TimerModeClick", &L::TimerModeClick);
}

void LevelManager::start() {
  // The flag is static and outlives the scene, so a night run before this menu would otherwise
  // still select the night keys.
  CommonInfo::isOffRoadNigh = false;
  ProcessLevels();
}

void LevelManager::ProcessLevels() {
  buttons.clear();
  clickIds_.clear();
  SceneObject* tmpl = levelButton.get();
  // Without a template the grid stays empty, and the loops in RefreshLevels() then have nothing to
  // visit.
  if (!tmpl) return;
  for (int i = 0; i < maxLevel; ++i) {
    SceneObject* b = engine().instantiate(*tmpl, parent.get());
    b->setActive(true);
    // The name is the zero-based level index, and LevelButtonClick() parses it back. Renaming a
    // clone breaks its click.
    b->setName(std::to_string(i));
    buttons.emplace_back(b);
    clickIds_.push_back(0);
  }
}

// The fields must be set before RefreshLevels(), which builds its preference keys from them.
// Choosing a mode also drops a timer choice back to normal.
void LevelManager::choose(const char* scene, int start, int end, bool night, const char* title) {
  modeTitle_ = title;
  mode = CommonInfo::NORMAL_MODE;
  levelName = scene;
  startIndex = start;
  endIndex = end;
  CommonInfo::isOffRoadNigh = night;
  RefreshLevels();
}

// City and desert share one scene and differ by index range, 0 to 9 and 10 to 19, so their levels
// do not collide in the grid.
void LevelManager::CityParkingClick() { choose("Parking Mode city", 0, 9, false, "CITY PARKING"); }
void LevelManager::DesertParkingClick() { choose("Parking Mode city", 10, 19, false, "DESERT PARKING"); }
void LevelManager::PickupCityClick() { choose("PickUP Mode City", 0, 9, false, "CITY PICKUP"); }
// Day and night share both scene and range; the night flag alone keeps their progress and star
// keys apart.
void LevelManager::PickupOffRoadClick() { choose("Pickup MOde Offroad", 0, 19, false, "OFF-ROAD BY DAY"); }
void LevelManager::OffRoadNighMode() { choose("Pickup MOde Offroad", 0, 19, true, "OFF-ROAD BY NIGHT"); }

// A mode other than TIMER_MODE, including the empty string before a first choice, counts as
// normal. Until choose() has run there is no title, and the text is cleared.
void LevelManager::showChoice() {
  bool timer = mode == CommonInfo::TIMER_MODE;
  markChosen(normalButton.get(), !timer);
  markChosen(timerButton.get(), timer);
  if (Text* t = modeText.get())
    t->setText(modeTitle_.empty() ? std::string() : fmt::format("{} - {}", modeTitle_, timer ? "TIMER" : "NORMAL"));
}

void LevelManager::NormalModeClick() {
  mode = CommonInfo::NORMAL_MODE;
  RefreshLevels();
}
void LevelManager::TimerModeClick() {
  mode = CommonInfo::TIMER_MODE;
  RefreshLevels();
}

void LevelManager::RefreshLevels() {
  showChoice();
  // The stored value is a one-based count on the absolute index. With nothing saved, the first
  // level of the range is open: desert starts at 10, the default is 11, so index 10 passes (10 + 1
  // = 11) and index 11 is locked (12 > 11).
  int unlocked =
      Prefs::getInt(keys::levelProgress(levelName, mode, CommonInfo::isOffRoadNigh, endIndex), startIndex + 1);
  // Hiding the whole grid first matters when the range shrinks: going from 0-19 to 0-9 would
  // otherwise leave buttons 10 to 19 on screen.
  for (auto& b : buttons)
    if (SceneObject* o = b.get()) o->setActive(false);
  for (int i = std::max(0, startIndex); i <= endIndex && i < int(buttons.size()); ++i) {
    SceneObject* o = buttons[size_t(i)].get();
    if (!o) continue;
    o->setActive(true);
    auto* button = o->getComponent<Button>();
    // The listener from the previous refresh goes first; otherwise listeners would pile up and one
    // click would run LevelButtonClick() several times. A level that is now locked is left with id
    // 0 and no action.
    if (button && clickIds_[size_t(i)]) button->onClick.removeListener(clickIds_[size_t(i)]);
    clickIds_[size_t(i)] = 0;
    SceneObject* label = o->find("Text");
    Text* text = label ? label->getComponent<Text>() : nullptr;
    SceneObject* lock = o->find("lock");
    if (i + 1 > unlocked) {
      if (text) text->text.clear();
      if (lock) lock->setActive(true);
    } else {
      if (text) {
        // Labels count from 1 within the mode, while the button name stays absolute: desert index
        // 12 shows 12 - 10 + 1 = 3.
        text->text = std::to_string(i - startIndex + 1);
        const int best = bestStars(keys::busStars(levelName, mode, CommonInfo::isOffRoadNigh, i));
        if (best > 0) text->text += "\n" + starsText(best);
      }
      if (button) {
        // The listener holds Refs instead of raw pointers and resolves them at click time, so a
        // click does nothing if the manager or the button is gone.
        Ref<LevelManager> self(this);
        Ref<SceneObject> me(o);
        clickIds_[size_t(i)] = button->onClick.addListener([self, me] {
          if (LevelManager* m = self.get()) m->LevelButtonClick(me.get());
        });
      }
      if (lock) lock->setActive(false);
    }
  }
}

void LevelManager::LevelButtonClick(SceneObject* btn) {
  if (!btn) return;
  Log::game(fmt::format("{} {} {} {}", levelName, mode, CommonInfo::isOffRoadNigh ? "True" : "False", btn->name()));
  int index = 0;
  const std::string& n = btn->name();
  auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), index);
  // The whole name must be a number: "7" is accepted, while "7 b" stops at the space and is
  // refused, as is an empty name.
  if (ec != std::errc() || p != n.data() + n.size()) {
    Log::warnf("LevelManager: level button \"{}\" is not named by a level index", n);
    return;
  }
  CommonInfo::mode = mode;
  CommonInfo::Leveltoload = index;
  // This uses the same one-based count that RefreshLevels() compares with: playing index 3 gives
  // 5, which is what index 4 needs to open (4 + 1 = 5).
  CommonInfo::levelToUnlock = index + 2;
  CommonInfo::endIndexOfMode = endIndex;
  CommonInfo::startIndexOfMode = startIndex;
  if (!SceneManager::sceneExists(levelName)) {
    // Without the scene the loading panel would cover the menu for good.
    Log::warnf("LevelManager: the level scene \"{}\" is not in this build", levelName);
    return;
  }
  if (SceneObject* panel = loadingPanel.get()) panel->setActive(true);
  (void)Scenes::loadAsync(levelName);
}

}  // namespace game

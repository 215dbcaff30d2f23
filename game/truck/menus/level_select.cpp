/*
 * Runs the truck menu's level list and showroom on top of the preference store, then switches on
 * the chosen level once the level scene starts. A press on an owned level stores its index and
 * opens the truck panel, where VehicleSelect shows, sells and picks a truck and loads the day or
 * night scene. There LevelLoader reads the level index back. The classes hold no pointers to each
 * other and meet only in preference keys, so a choice has to be stored before the scene load that
 * follows it.
 */
#include "game/truck/menus/level_select.h"

#include <fmt/format.h>

#include <algorithm>

#include <cmath>

#include "engine/content/scene_manager.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/prefs.h"
#include "game/shared/play/format_pattern.h"
#include "game/shared/play/level_stars.h"
#include "game/shared/play/pref_keys.h"
#include "game/truck/menus/upgrade_system.h"

namespace game {

using mp::Prefs;

namespace {
// The stored number that means yes for owned levels, owned trucks and night mode. Any other value
// counts as no, including the 0 that SaveNightMode writes.
constexpr int kYes = 3;

// Gives null both for an index outside the list and for an unset reference, so callers need a
// single test.
template <class T>
T* at(const std::vector<mp::Ref<T>>& list, int i) {
  return i >= 0 && size_t(i) < list.size() ? list[size_t(i)].get() : nullptr;
}
void setActive(const mp::Ref<mp::SceneObject>& o, bool on) {
  if (auto* p = o.get()) p->setActive(on);
}
void setText(const mp::Ref<mp::Text>& t, const std::string& s) {
  if (auto* p = t.get()) p->setText(s);
}
}  // namespace

// Matches a case-sensitive part of the name: "TruckGarage2" counts as a menu, "MainLevel" does
// not. LevelLoader and UpgradeLoader do nothing for play when this is true, so a level scene's
// name must contain neither word.
bool isMenuScene() {
  const std::string name = mp::Scenes::activeName();
  return name.find("Garage") != std::string::npos || name.find("Menu") != std::string::npos;
}

void LevelSelect::registerType() {
  mp::TypeRegistry::global()
      .add<LevelSelect>("LevelSelect")
      .field("Locks", &LevelSelect::Locks)
      .field("TotalCoins", &LevelSelect::TotalCoins)
      .field("levelValues", &LevelSelect::levelValues).atLeast(0)
      .field("Shop", &LevelSelect::Shop)
      .field("LevelSelectMenu", &LevelSelect::LevelSelectMenu)
      .field("CarSelectMenu", &LevelSelect::CarSelectMenu)
      .field("nightMode", &LevelSelect::nightMode)
      .field("bestTime", &LevelSelect::bestTime)
      .field("bestStars", &LevelSelect::bestStars)
      .op("SelectLevel", &LevelSelect::SelectLevel)
      .op("SetNightMode", &LevelSelect::SetNightMode);
}

// The two parts are formatted separately and seconds are not carried into minutes: (1, 5.9) gives
// "Best Time 01:05".
std::string LevelSelect::bestTimeText(float minutes, float seconds) {
  // Whole minutes and seconds rounded down, each at least two digits.
  return "Best Time " + formatPattern("{0:00}:{1:00}", {std::floor(minutes), std::floor(seconds)});
}

void LevelSelect::start() {
  setText(TotalCoins, std::to_string(Prefs::getInt(keys::kTruckCoins)));
  // Locks sets the number of levels. The caption lists may be shorter, since at() gives null past
  // their end.
  for (size_t i = 0; i < Locks.size(); ++i) {
    const int n = int(i);
    // Locks are only ever hidden here, so the scene has to start with them active.
    if (Prefs::getInt(keys::level(n)) == kYes) setActive(Locks[i], false);
    if (auto* caption = at(bestTime, n))
      caption->setText(bestTimeText(Prefs::getFloat(keys::minutes(n)), Prefs::getFloat(keys::seconds(n))));
    if (auto* stars = at(bestStars, n)) {
      // The game:: prefix is needed: inside the class, plain bestStars names the caption list, not
      // the function.
      const int best = game::bestStars(keys::truckStars(n));
      stars->setText(best > 0 ? starsText(best) : "");
    }
  }
  if (auto* t = nightMode.get()) t->setIsOn(Prefs::getInt(keys::kNightMode) == kYes);
}

// One press does one thing: it opens an owned level, buys a locked one or shows the shop. Buying
// does not select the level, so playing it takes a second press.
void LevelSelect::SelectLevel(int id) {
  if (id < 0 || size_t(id) >= Locks.size()) {
    mp::Log::warnf("LevelSelect.SelectLevel({}): levels are 0..{}", id, int(Locks.size()) - 1);
    return;
  }
  if (Prefs::getInt(keys::level(id)) == kYes) {
    setActive(CarSelectMenu, true);
    Prefs::setInt(keys::kLevelId, id);
    setActive(LevelSelectMenu, false);
    return;
  }
  // Checked after ownership, so an owned level without a price can still be chosen.
  if (size_t(id) >= levelValues.size()) {
    mp::Log::warnf("LevelSelect.SelectLevel({}): the level has no price; it cannot be bought", id);
    return;
  }
  const int coins = Prefs::getInt(keys::kTruckCoins);
  const int price = levelValues[size_t(id)];
  // A balance equal to the price is enough: 500 coins buy a level priced 500 and leave 0.
  if (coins >= price) {
    setActive(Locks[size_t(id)], false);
    Prefs::setInt(keys::kTruckCoins, coins - price);
    setText(TotalCoins, std::to_string(coins - price));
    Prefs::setInt(keys::level(id), kYes);
  } else {
    setActive(Shop, true);
  }
}

void LevelSelect::SetNightMode() { startRoutine(SaveNightMode()); }

// Reads the toggle at the end of the frame rather than inside the press, so the result does not
// depend on whether the toggle flips before or after this operation is called.
mp::Routine LevelSelect::SaveNightMode() {
  co_await mp::EndOfFrame{};
  if (auto* t = nightMode.get()) Prefs::setInt(keys::kNightMode, t->isOn ? kYes : 0);
}

void VehicleSelect::registerType() {
  mp::TypeRegistry::global()
      .add<VehicleSelect>("VehicleSelect")
      .field("vehicles", &VehicleSelect::vehicles)
      .field("point", &VehicleSelect::point)
      .field("Values", &VehicleSelect::Values)
      .field("Lock", &VehicleSelect::Lock)
      .field("Shop", &VehicleSelect::Shop)
      .field("Buy", &VehicleSelect::Buy)
      .field("TotalScore", &VehicleSelect::TotalScore)
      .field("VehicleValue", &VehicleSelect::VehicleValue)
      .field("Loading", &VehicleSelect::Loading)
      .field("LevelNameDay", &VehicleSelect::LevelNameDay)
      .field("LevelNameNight", &VehicleSelect::LevelNameNight)
      .field("VehicleName", &VehicleSelect::VehicleName)
      .field("VehicleFigures", &VehicleSelect::VehicleFigures)
      .field("Drive", &VehicleSelect::Drive)
      .runtime("ID", &VehicleSelect::ID)
      .op("NextVehicle", &VehicleSelect::NextVehicle)
      .op("PrevVehicle", &VehicleSelect::PrevVehicle)
      .op("BuyVehicle", &VehicleSelect::BuyVehicle)
      .op("SelectVehicle", &VehicleSelect::SelectVehicle);
}

void VehicleSelect::start() {
  ID = Prefs::getInt(keys::kTruckId);
  if (ID < 0 || size_t(ID) >= vehicles.size()) {
    // A stored index from another build or a damaged store: show the first truck.
    if (!vehicles.empty()) mp::Log::warnf("\"TruckID\" {} names no truck (0..{}); showing truck 0", ID, int(vehicles.size()) - 1);
    // With an empty list ID still ends at 0, and show() then returns before using it as an index.
    ID = 0;
  }
  show();
  setText(TotalScore, std::to_string(Prefs::getInt(keys::kTruckCoins)));
}

// Replaces the model on display. The "Player" tag is the only link to it: this method, figures()
// and ColorPicker all find the truck that way, so a model without the tag would stay behind when
// the next one appears.
void VehicleSelect::show() {
  if (ID < 0 || size_t(ID) >= vehicles.size()) return;
  mp::Engine& e = engine();
  if (mp::SceneObject* shown = e.findWithTag("Player")) e.destroy(shown);
  mp::SceneObject* at = point.get();
  if (const mp::SceneObject* model = vehicles[size_t(ID)].get())
    e.instantiate(*model, at ? at->position() : mp::Vec3(0), at ? at->rotation() : mp::Quat(1, 0, 0, 0));
  showLock();
}

// Ownership is read from the store for each truck shown, so lock, buy button and drive button
// agree with what was bought earlier.
void VehicleSelect::showLock() {
  const bool owned = Prefs::getInt(keys::truck(ID)) == kYes;
  setActive(Lock, !owned);
  setActive(Buy, !owned);
  if (auto* d = Drive.get()) d->setInteractable(owned);
  if (size_t(ID) < vehicles.size())
    if (const mp::SceneObject* model = vehicles[size_t(ID)].get()) setText(VehicleName, model->name());
  // A truck without a price gets an empty caption, and BuyVehicle refuses it as well.
  setText(VehicleValue, size_t(ID) < Values.size() ? std::to_string(Values[size_t(ID)]) : std::string());
}

// The shown truck's figures as the level will drive it: its loader's tables at the bought levels.
std::string VehicleSelect::figures() const {
  const mp::SceneObject* shown = engine().findWithTag("Player");
  const UpgradeLoader* up = shown ? shown->getComponentInChildren<UpgradeLoader>() : nullptr;
  if (!up) return {};
  // Clamps as UpgradeLoader does when the level starts, so both use the same entry: level 5 in a
  // table of 3 reads index 2. An empty table gives 0.
  auto at = [](const std::vector<float>& table, int level) {
    return table.empty() ? 0.0f : table[size_t(std::clamp(level, 0, int(table.size()) - 1))];
  };
  const int e = Prefs::getInt(keys::engine(ID)), sp = Prefs::getInt(keys::speed(ID)), f = Prefs::getInt(keys::fuel(ID));
  // Levels count from 0, so 11 entries make a top level of 10. The length of the engine table
  // stands for all three kinds.
  const int top = std::max(int(up->enginePower.size()) - 1, 0);
  // Pull is divided by 1000 to turn N m into kN m: a table entry of 500 with a factor of 12 is
  // 6000 N m, shown as 6.0.
  return fmt::format("PULL  {:.1f} kN m\nTOP SPEED  {:.0f} km/h\nENGINE {}/{}  SPEED {}/{}  FUEL {}/{}",
                     at(up->enginePower, e) * up->wheelTorquePerPower / 1000, at(up->maxSpeed, sp) * up->kmhPerSpeedUnit, e, top,
                     sp, top, f, top);
}

// Every frame, so a bought upgrade shows at once whichever button bought it.
void VehicleSelect::update() {
  if (!VehicleFigures) return;
  std::string text = figures();
  // The text is built each frame but handed to the caption only when it differs.
  if (mp::Text* t = VehicleFigures.get(); t && t->text != text) t->setText(std::move(text));
}

// Stops at the last truck instead of wrapping round. The index is stored even for a truck not
// owned, because UpgradeSystem and ColorPicker act on whichever truck this key names.
void VehicleSelect::NextVehicle() {
  if (vehicles.empty()) return;
  if (ID < int(vehicles.size()) - 1) ++ID;
  Prefs::setInt(keys::kTruckId, ID);
  show();
}

void VehicleSelect::PrevVehicle() {
  if (vehicles.empty()) return;
  if (ID > 0) --ID;
  Prefs::setInt(keys::kTruckId, ID);
  show();
}

void VehicleSelect::BuyVehicle() {
  if (size_t(ID) >= Values.size()) return;  // a truck without a price is not for sale
  const int coins = Prefs::getInt(keys::kTruckCoins);
  const int price = Values[size_t(ID)];
  if (coins < price) {
    setActive(Shop, true);
    return;
  }
  Prefs::setInt(keys::truck(ID), kYes);
  Prefs::setInt(keys::kTruckCoins, coins - price);
  setActive(Lock, false);
  setActive(Buy, false);
  if (auto* d = Drive.get()) d->setInteractable(true);
  setText(TotalScore, std::to_string(coins - price));
}

void VehicleSelect::SelectVehicle() {
  // Ownership is tested here too, so the rule does not rest on the drive button being disabled.
  if (Prefs::getInt(keys::truck(ID)) != kYes) return;
  Prefs::setInt(keys::kTruckId, ID);
  setActive(Loading, true);
  (void)mp::Scenes::load(Prefs::getInt(keys::kNightMode) == kYes ? LevelNameNight : LevelNameDay);
}

void LevelLoader::registerType() {
  mp::TypeRegistry::global().add<LevelLoader>("LevelLoader").field("Levels", &LevelLoader::Levels);
}

void LevelLoader::start() {
  // The chosen level belongs to the level scene alone; in a menu scene the roots stay as they are.
  if (isMenuScene() || Levels.empty()) return;
  int i = Prefs::getInt(keys::kLevelId);
  if (i < 0 || size_t(i) >= Levels.size()) {
    mp::Log::warnf("\"LevelID\" {} names no level (0..{}); playing level 0", i, int(Levels.size()) - 1);
    i = 0;
  }
  mp::SceneObject* level = Levels[size_t(i)].get();
  if (!level) return;
  level->setActive(true);
  level->setParent(nullptr, true);
}

}  // namespace game

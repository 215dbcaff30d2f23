/*
 * Sells truck upgrades and paint in the menu and applies them to the truck. UpgradeSystem and
 * ColorPicker store levels and a colour index under the current truck's index; UpgradeLoader and
 * ColorLoader, on the truck itself, read them back in start. A bought upgrade therefore reaches
 * the drive when a truck next starts in a level, while a picked colour is also put on the shown
 * model at once. The shop works on cached levels, so LoadUpgrade has to run after the truck
 * changes and before the next purchase.
 */
#include "game/truck/menus/upgrade_system.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/prefs.h"
#include "game/shared/play/pref_keys.h"
#include "game/truck/menus/level_select.h"
#include "game/truck/play/item_manager.h"
#include "kits/drive/vehicle_control.h"

namespace game {

using mp::Prefs;

namespace {
constexpr int kYes = 3;
/// Paint indices a stored colour may hold.
constexpr int kPaintCount = 8;

void setText(const mp::Ref<mp::Text>& t, const std::string& s) {
  if (auto* p = t.get()) p->setText(s);
}

/// Entry `i` of a table, clamped to its ends: a stored level beyond the table
/// (another build, a damaged store) plays the nearest level instead of crashing.
bool entry(const std::vector<float>& table, int i, float& out) {
  // On an empty table `out` is left alone and the caller skips its setter, so the truck keeps its
  // own value. With 11 entries, a stored 14 reads index 10 and a stored -2 reads index 0.
  if (table.empty()) return false;
  out = table[size_t(std::clamp(i, 0, int(table.size()) - 1))];
  return true;
}
}  // namespace

void UpgradeSystem::registerType() {
  mp::TypeRegistry::global()
      .add<UpgradeSystem>("UpgradeSystem")
      .field("maxUpgradeLevel", &UpgradeSystem::maxUpgradeLevel)
      .field("ScoreTXT", &UpgradeSystem::ScoreTXT)
      .field("EngineTXT", &UpgradeSystem::EngineTXT)
      .field("SpeedTXT", &UpgradeSystem::SpeedTXT)
      .field("FuelTXT", &UpgradeSystem::FuelTXT)
      .field("enginePrice", &UpgradeSystem::enginePrice).atLeast(0)
      .field("speedPrice", &UpgradeSystem::speedPrice).atLeast(0)
      .field("fuelPrice", &UpgradeSystem::fuelPrice).atLeast(0)
      .field("enginePriceText", &UpgradeSystem::enginePriceText)
      .field("speedPriceText", &UpgradeSystem::speedPriceText)
      .field("fuelPriceText", &UpgradeSystem::fuelPriceText)
      .field("Shop", &UpgradeSystem::Shop)
      .field("engineButton", &UpgradeSystem::engineButton)
      .field("speedButton", &UpgradeSystem::speedButton)
      .field("fuelButton", &UpgradeSystem::fuelButton)
      .runtime("tEngine", &UpgradeSystem::tEngine)
      .runtime("tSpeed", &UpgradeSystem::tSpeed)
      .runtime("tFuel", &UpgradeSystem::tFuel)
      .op("LoadUpgrade", &UpgradeSystem::LoadUpgrade)
      .op("EngineUpgrade", &UpgradeSystem::EngineUpgrade)
      .op("SpeedUpgrade", &UpgradeSystem::SpeedUpgrade)
      .op("FuelUpgrade", &UpgradeSystem::FuelUpgrade)
      .op("ToggleUpgradeMenu", &UpgradeSystem::ToggleUpgradeMenu);
}

void UpgradeSystem::start() { LoadUpgrade(); }

// A kind at its maximum reads "Completed" (from the maximum, not from a fixed 10
// that a shop of 7 levels never reaches) and its button stops inviting a press.
void UpgradeSystem::showPrice(int level, const std::vector<int>& price, const mp::Ref<mp::Text>& priceCaption,
                              const mp::Ref<mp::Selectable>& button) const {
  const bool done = level >= maxUpgradeLevel;
  if (auto* b = button.get()) b->setInteractable(!done);
  if (done) return setText(priceCaption, "Completed");
  // The price at index i pays for the step from i to i + 1. A level below the maximum but past the
  // list gets an empty caption; its button stays active, and upgrade() turns the press down.
  const bool listed = level >= 0 && size_t(level) < price.size();
  setText(priceCaption, listed ? std::to_string(price[size_t(level)]) + " $" : std::string());
}

// Refreshes the three cached levels and all captions from the store. It is also an operation, so
// the menu can call it again when another truck is shown.
void UpgradeSystem::LoadUpgrade() {
  const int t = Prefs::getInt(keys::kTruckId);
  tEngine = Prefs::getInt(keys::engine(t));
  tSpeed = Prefs::getInt(keys::speed(t));
  tFuel = Prefs::getInt(keys::fuel(t));
  const std::string max = " /" + std::to_string(maxUpgradeLevel);
  setText(EngineTXT, std::to_string(tEngine) + max);
  setText(SpeedTXT, std::to_string(tSpeed) + max);
  setText(FuelTXT, std::to_string(tFuel) + max);
  setText(ScoreTXT, std::to_string(Prefs::getInt(keys::kTruckCoins)));
  showPrice(tEngine, enginePrice, enginePriceText, engineButton);
  showPrice(tSpeed, speedPrice, speedPriceText, speedButton);
  showPrice(tFuel, fuelPrice, fuelPriceText, fuelButton);
}

// The purchase shared by the three kinds. `level` refers to the cached member, so raising it here
// keeps the next press in step with the store, and `key` turns a truck index into the key of that
// kind.
void UpgradeSystem::upgrade(int& level, const std::vector<int>& price, std::string (*key)(int),
                            const mp::Ref<mp::Text>& caption, const mp::Ref<mp::Text>& priceCaption,
                            const mp::Ref<mp::Selectable>& button, bool logs) {
  if (level >= maxUpgradeLevel) return;
  if (logs) mp::Log::game(std::to_string(level));
  // Tested before the price is read, so neither a damaged stored level nor a short price list can
  // index out of range.
  if (level < 0 || size_t(level) >= price.size()) return;  // a level without a price is not for sale
  // The balance is read afresh because level and truck purchases spend from the same key.
  const int coins = Prefs::getInt(keys::kTruckCoins);
  const int cost = price[size_t(level)];
  // A balance equal to the price is not enough.
  if (!(cost < coins)) {
    if (auto* s = Shop.get()) s->setActive(true);
    return;
  }
  Prefs::setInt(keys::kTruckCoins, coins - cost);
  // Raised after the price was read and before the level is stored and shown: at level 3 the
  // player pays price[3], 4 is stored, and the caption moves on to price[4].
  ++level;
  Prefs::setInt(key(Prefs::getInt(keys::kTruckId)), level);
  setText(ScoreTXT, std::to_string(coins - cost));
  // The same caption as LoadUpgrade, so the maximum shown never changes with a purchase.
  setText(caption, std::to_string(level) + " /" + std::to_string(maxUpgradeLevel));
  showPrice(level, price, priceCaption, button);
}

// Counter, price list, key function and captions must all belong to the same kind, or one kind's
// level would be stored under another's key.
void UpgradeSystem::EngineUpgrade() {
  upgrade(tEngine, enginePrice, keys::engine, EngineTXT, enginePriceText, engineButton, true);
}
void UpgradeSystem::SpeedUpgrade() { upgrade(tSpeed, speedPrice, keys::speed, SpeedTXT, speedPriceText, speedButton, true); }
void UpgradeSystem::FuelUpgrade() { upgrade(tFuel, fuelPrice, keys::fuel, FuelTXT, fuelPriceText, fuelButton, false); }

void UpgradeSystem::ToggleUpgradeMenu(mp::SceneObject* target) {
  // The panel answers only for an owned truck, which keeps upgrades from being bought for one
  // merely on display.
  if (!target || Prefs::getInt(keys::truck(Prefs::getInt(keys::kTruckId))) != kYes) return;
  target->setActive(!target->activeSelf());
}

void UpgradeLoader::registerType() {
  mp::TypeRegistry::global()
      .add<UpgradeLoader>("UpgradeLoader")
      .field("enginePower", &UpgradeLoader::enginePower)
      .field("maxSpeed", &UpgradeLoader::maxSpeed)
      .field("fuelUpgrade", &UpgradeLoader::fuelUpgrade)
      .field("rain", &UpgradeLoader::rain)
      .field("kmhPerSpeedUnit", &UpgradeLoader::kmhPerSpeedUnit)
      .field("wheelTorquePerPower", &UpgradeLoader::wheelTorquePerPower);
}

void UpgradeLoader::start() {
  // In the showroom the rain is switched off and nothing is applied to the drive;
  // VehicleSelect::figures() reads these tables directly instead.
  if (isMenuScene()) {
    if (auto* r = rain.get()) r->setActive(false);
    return;
  }
  truck = nullptr;
  // Takes the first vehicle control on this same object; children are not searched.
  for (auto& c : object().components())
    if (auto* v = dynamic_cast<mp::VehicleControl*>(c.get())) {
      truck = v;
      break;
    }
  // May be null in a scene without an item manager, in which case the fuel level is not applied.
  manager = engine().findObjectOfType<ItemManager>();
  const int t = Prefs::getInt(keys::kTruckId);
  float v = 0;
  if (truck) {
    // `v` is reused for each table, so a setter may run only when entry() has returned true;
    // otherwise it would receive the previous table's value.
    if (entry(enginePower, Prefs::getInt(keys::engine(t)), v)) truck->setEnginePower(v);
    if (entry(maxSpeed, Prefs::getInt(keys::speed(t)), v)) truck->setTopSpeed(v);
  }
  if (manager && entry(fuelUpgrade, Prefs::getInt(keys::fuel(t)), v)) manager->FualInterval = v;
}

void ColorPicker::registerType() {
  mp::TypeRegistry::global().add<ColorPicker>("ColorPicker").field("Colors", &ColorPicker::Colors).op("SetColor", &ColorPicker::SetColor);
}

// The index is checked against this picker's own list, but ColorLoader later looks it up in its
// own, so both lists need the same colours in the same order.
void ColorPicker::SetColor(int id) {
  if (id < 0 || size_t(id) >= Colors.size()) {
    mp::Log::warnf("ColorPicker.SetColor({}): colours are 0..{}", id, int(Colors.size()) - 1);
    return;
  }
  // Stored before the model is looked up, so the choice is kept even when no truck is shown or it
  // has no ColorLoader.
  Prefs::setInt(keys::truckColor(Prefs::getInt(keys::kTruckId)), id);
  mp::SceneObject* shown = engine().findWithTag("Player");
  ColorLoader* loader = shown ? shown->getComponentInChildren<ColorLoader>() : nullptr;
  if (loader && loader->mat) loader->mat->setColor(Colors[size_t(id)]);
}

void ColorLoader::registerType() {
  mp::TypeRegistry::global()
      .add<ColorLoader>("ColorLoader")
      .field("Colors", &ColorLoader::Colors)
      .field("mat", &ColorLoader::mat)
      .field("CarID", &ColorLoader::CarID);
}

// CarID is text while ColorPicker passes a number, and both must lead to the same key: truck 2
// needs the CarID "2".
void ColorLoader::start() {
  // A truck never painted keeps its own colour: the swatch list has no "factory" entry,
  // so reading the absent key as swatch 0 would paint every new truck red.
  if (!mat || !Prefs::hasKey(keys::truckColor(CarID))) return;
  const int c = Prefs::getInt(keys::truckColor(CarID));
  // Three limits apply: with 10 colours listed, index 8 is still ignored because of kPaintCount,
  // and with 5 listed, index 6 is. An ignored index leaves the material's colour unchanged.
  if (c >= 0 && c < kPaintCount && size_t(c) < Colors.size()) mat->setColor(Colors[size_t(c)]);
}

}  // namespace game

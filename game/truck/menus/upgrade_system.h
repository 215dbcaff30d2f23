#pragma once
// Truck upgrades and paint: the menu's upgrade shop and paint swatches, and
// the loaders on each truck model that apply them when the truck is created.

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/scene_object.h"
#include "engine/render/material.h"
#include "engine/core/assets.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace mp {
class VehicleControl;
}

namespace game {

class ItemManager;

class UpgradeSystem : public mp::Behaviour {
 public:
  int maxUpgradeLevel = 10;
  mp::Ref<mp::Text> ScoreTXT;
  mp::Ref<mp::Text> EngineTXT, SpeedTXT, FuelTXT;
  std::vector<int> enginePrice, speedPrice, fuelPrice;  ///< coins for the step from level i to i + 1
  mp::Ref<mp::Text> enginePriceText, speedPriceText, fuelPriceText;
  mp::Ref<mp::SceneObject> Shop;
  /// The buy buttons; a kind at its maximum shows its button done (not interactable).
  mp::Ref<mp::Selectable> engineButton, speedButton, fuelButton;

  void start() override;
  void LoadUpgrade();
  void EngineUpgrade();
  void SpeedUpgrade();
  void FuelUpgrade();
  void ToggleUpgradeMenu(mp::SceneObject* target);
  int engineLevel() const { return tEngine; }
  int speedLevel() const { return tSpeed; }
  int fuelLevel() const { return tFuel; }
  static void registerType();

 private:
  /// One level of one kind: its price at `level`, the key to store, its captions.
  void upgrade(int& level, const std::vector<int>& price, std::string (*key)(int), const mp::Ref<mp::Text>& caption,
               const mp::Ref<mp::Text>& priceCaption, const mp::Ref<mp::Selectable>& button, bool logs);
  void showPrice(int level, const std::vector<int>& price, const mp::Ref<mp::Text>& priceCaption,
                 const mp::Ref<mp::Selectable>& button) const;
  int tEngine = 0, tSpeed = 0, tFuel = 0;
};

class UpgradeLoader : public mp::Behaviour {
 public:
  std::vector<float> enginePower;  ///< drive torque at each engine level, N m
  std::vector<float> maxSpeed;     ///< top speed at each speed level, the drive's unit
  std::vector<float> fuelUpgrade;  ///< seconds per fuel unit at each fuel level
  mp::Ref<mp::SceneObject> rain;
  /// For the showroom's figures: km/h in one unit of maxSpeed (1.609 for mph), and
  /// the torque at the driven wheels in the lowest gear per unit of enginePower.
  float kmhPerSpeedUnit = 1;
  float wheelTorquePerPower = 1;

  void start() override;
  static void registerType();

 private:
  mp::VehicleControl* truck = nullptr;  ///< found on the first frame, not kept
  ItemManager* manager = nullptr;
};

class ColorPicker : public mp::Behaviour {
 public:
  std::vector<mp::Color> Colors;

  void SetColor(int id);
  static void registerType();
};

class ColorLoader : public mp::Behaviour {
 public:
  /// The paint colours a stored index can pick; indices 0..7 are used.
  std::vector<mp::Color> Colors;
  mp::AssetRef<mp::Material> mat;
  std::string CarID;  ///< this truck's index, in decimal

  void start() override;
  static void registerType();
};

}  // namespace game

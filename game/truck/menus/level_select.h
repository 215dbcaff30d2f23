#pragma once
// The truck menu's level list and showroom, and the loader that activates the
// chosen level in the level scene.

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/scene_object.h"
#include "engine/core/template_ref.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"

namespace game {

class LevelSelect : public mp::Behaviour {
 public:
  std::vector<mp::Ref<mp::SceneObject>> Locks;  ///< one per level: its length is the number of levels
  mp::Ref<mp::Text> TotalCoins;
  std::vector<int> levelValues;  ///< price of each level, coins
  mp::Ref<mp::SceneObject> Shop;
  mp::Ref<mp::SceneObject> LevelSelectMenu;
  mp::Ref<mp::SceneObject> CarSelectMenu;
  mp::Ref<mp::Toggle> nightMode;
  std::vector<mp::Ref<mp::Text>> bestTime;
  std::vector<mp::Ref<mp::Text>> bestStars;  ///< one per level: its best stars, empty until it has any

  void start() override;
  void SelectLevel(int id);
  void SetNightMode();
  /// "Best Time MM:SS" for stored minutes and seconds.
  static std::string bestTimeText(float minutes, float seconds);
  static void registerType();

 private:
  mp::Routine SaveNightMode();
};

class VehicleSelect : public mp::Behaviour {
 public:
  std::vector<mp::TemplateRef> vehicles;  ///< showroom order; index = truck index
  mp::Ref<mp::SceneObject> point;
  std::vector<int> Values;  ///< price of each truck, coins
  mp::Ref<mp::SceneObject> Lock;
  mp::Ref<mp::SceneObject> Shop;
  mp::Ref<mp::SceneObject> Buy;
  mp::Ref<mp::Text> TotalScore;
  mp::Ref<mp::Text> VehicleValue;
  mp::Ref<mp::SceneObject> Loading;
  std::string LevelNameDay = "MainLevel";
  std::string LevelNameNight = "MainLevel";
  mp::Ref<mp::Text> VehicleName;     ///< the shown truck's name
  mp::Ref<mp::Text> VehicleFigures;  ///< its pull, top speed and upgrade levels, as bought
  mp::Ref<mp::Selectable> Drive;     ///< the drive button: not interactable for a truck not owned

  void start() override;
  void update() override;
  void NextVehicle();
  void PrevVehicle();
  void BuyVehicle();
  void SelectVehicle();
  int shownIndex() const { return ID; }
  static void registerType();

 private:
  void show();
  void showLock();
  std::string figures() const;
  int ID = 0;
};

class LevelLoader : public mp::Behaviour {
 public:
  std::vector<mp::Ref<mp::SceneObject>> Levels;  ///< root of each level, all inactive until chosen

  void start() override;
  static void registerType();
};

/// True in the menu and garage scenes, where level-only steps stand aside.
bool isMenuScene();

}  // namespace game

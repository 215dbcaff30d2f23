#pragma once
// The truck game's first scenes: the splash that waits and moves on, the truck
// menu's scene and panel buttons, and the utility that seeds a first run.

#include <string>

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/scene_object.h"

namespace game {

class Splash : public mp::Behaviour {
 public:
  std::string scenetoLoad;
  float waitTime = 3;  ///< seconds of game time before the next scene starts loading

  void start() override;
  static void registerType();

 private:
  mp::Routine WaitThenLoadScene();
};

class MainMenu : public mp::Behaviour {
 public:
  mp::Ref<mp::SceneObject> Loading;

  void LoadLevel(std::string name);
  void Exit();
  static void registerType();
};

/// Seeds the truck keys on a first run, sizes the screen, and offers the panel
/// and scene operations of the truck menus.
class MainUtility : public mp::Behaviour {
 public:
  int startingScore = 1400;
  int xResolution = 1280;
  int yResolution = 720;

  /// The store-clearing H key and the +14000 coins E key are developer aids:
  /// they act only in developer runs (`--developer`), so a player pressing H
  /// for the horn never loses their progress.
  static inline bool developerKeys = false;

  void awake() override;
  void update() override;

  void LoadLevel(std::string name);
  void Exit();
  void SetTrue(mp::SceneObject* target);
  void SetFalse(mp::SceneObject* target);
  void ToggleObject(mp::SceneObject* target);
  void OpenURL(std::string val);
  static void registerType();

 private:
  void showCoins(int coins);
};

/// The control-set choice. `marks` holds the mark of each choice by id: the
/// stored choice is marked when the menu opens, and a press moves the mark.
class ControllSelection : public mp::Behaviour {
 public:
  std::vector<mp::Ref<mp::SceneObject>> marks;

  void SelectControl(int id);
  void SetFalse(mp::SceneObject* target);
  void start() override;
  static void registerType();

 private:
  void mark(int id);
};

}  // namespace game

#pragma once
// The mode manager of a bus level scene: activates the chosen level, spawns
// and dresses the chosen bus at its start, hands the bus to the HUD and, in
// the timer variant, counts down to a loss. The three scenes' managers differ
// only in the points of the table below; everything else lives here.
//
//                         GameManagerOffroad  ParkingCityDesertManager  PikcupManager
//   day / night look      yes                 no                        no
//   bus spawned           first frame         creation                  first frame
//   bus handed to HUD     yes                 no                        yes
//
// Hooks: awake() chooses and activates the level (and spawns the bus where
// that happens at creation); start() spawns where that happens on the first
// frame, then ModeSelection().
//
// Stored values outside the content never reach an index: a "currentCar"
// outside `players` spawns the first bus, a level index outside `levelInfos`
// plays level 0, each with a warning; a missing "Back Flag" or sticker child,
// or a stored option index outside the option list, leaves that part as the
// template has it.

#include <vector>

#include "engine/core/assets.h"
#include "engine/core/behaviour.h"
#include "engine/core/registry.h"
#include "engine/core/template_ref.h"
#include "engine/render/material.h"
#include "game/bus/play/level_info.h"

namespace mp {
class Rigidbody;
}

namespace game {

class ModeManager : public mp::Behaviour {
 public:
  bool isTesting = false;
  int levelToTest = 0;
  int playerNum = 0;
  bool timerLevel = false;
  std::vector<mp::TemplateRef> players;
  std::vector<LevelInfo> levelInfos;
  int levelIndex = 0;  ///< runtime
  float timmer = 0;    ///< runtime: seconds left on the countdown

  void SetupPlayer();
  [[nodiscard]] mp::Quat GetPlayerRotation() const;
  void ModeSelection();
  mp::Routine StartTimer();

  /// The bus spawned by SetupPlayer, while it lives.
  mp::SceneObject* spawnedBus() const { return bus_.get(); }
  /// The level record in play, or nullptr when the list is empty.
  const LevelInfo* currentLevel() const;

  void awake() override;
  void start() override;

 protected:
  virtual bool spawnsAtCreation() const { return false; }
  virtual bool handsBusToHud() const { return true; }
  /// Step 1 of creation in the off-road scene.
  virtual void applyLook() {}
  /// Registers the fields shared by all three under the type T.
  template <class T>
  static void registerShared(mp::TypeBuilder<T>& b);

 private:
  void chooseLevel();
  void dress(mp::SceneObject& bus);
  mp::Ref<mp::SceneObject> bus_;
};

template <class T>
void ModeManager::registerShared(mp::TypeBuilder<T>& b) {
  // Members of the base, named as members of T for the registry.
  using M = ModeManager;
  b.field("isTesting", static_cast<bool T::*>(&M::isTesting))
      .field("levelToTest", static_cast<int T::*>(&M::levelToTest))
      .field("playerNum", static_cast<int T::*>(&M::playerNum))
      .field("timerLevel", static_cast<bool T::*>(&M::timerLevel))
      .field("players", static_cast<std::vector<mp::TemplateRef> T::*>(&M::players))
      .field("levelInfos", static_cast<std::vector<LevelInfo> T::*>(&M::levelInfos))
      .runtime("levelIndex", static_cast<int T::*>(&M::levelIndex))
      .runtime("timmer", static_cast<float T::*>(&M::timmer))
      .op("SetupPlayer", mp::ArgKind::None, [](T& t, const mp::Arg&) { t.SetupPlayer(); })
      .op("ModeSelection", mp::ArgKind::None, [](T& t, const mp::Arg&) { t.ModeSelection(); });
}

/// The off-road scene's manager, with its day and night looks.
class GameManagerOffroad : public ModeManager {
 public:
  mp::Ref<mp::SceneObject> dayMap;
  mp::Ref<mp::SceneObject> nightMap;
  mp::Ref<mp::SceneObject> sunLight;
  mp::AssetRef<mp::Material> dayMat;
  mp::AssetRef<mp::Material> nightMat;
  /// Ambient light of each look (the skybox alone does not darken the scene).
  mp::Color dayAmbient{0.42f, 0.44f, 0.48f, 1};
  mp::Color nightAmbient{0.05f, 0.06f, 0.1f, 1};
  /// Fog of each look: the distance fades into the sky of the time of day.
  mp::Color dayFog{0.72f, 0.8f, 0.9f, 1};
  mp::Color nightFog{0.03f, 0.04f, 0.08f, 1};

  static void registerType();

 protected:
  void applyLook() override;
};

class ParkingCityDesertManager : public ModeManager {
 public:
  static void registerType();

 protected:
  bool spawnsAtCreation() const override { return true; }
  bool handsBusToHud() const override { return false; }
};

class PikcupManager : public ModeManager {
 public:
  static void registerType();
};

}  // namespace game

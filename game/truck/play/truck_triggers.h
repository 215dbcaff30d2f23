#pragma once
// The truck level's trigger volumes. Each tests the tag of the scene object
// that carries the entering collider ("Player" for the truck, "Item" for
// crates) and reports to the score keeper or changes the truck's drive. The
// drive is whichever VehicleControl the truck carries: the kit's controller or
// the game's own drivetrain.

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "game/truck/play/award_item.h"

namespace mp {
class SceneObject;
class AudioSource;
}  // namespace mp

namespace game {

class ItemManager;

/// The finish line: fires once, for the truck or an item pushed over it.
class FinishTrigger : public mp::Behaviour {
 public:
  /// Seconds of scaled time from the finish to the truck standing frozen.
  static constexpr float kFreezeDelay = 3;

  mp::Ref<mp::SceneObject> FinishMenu;
  int AwardedScore = 4300;
  bool Entered = false;
  mp::Ref<ItemManager> manager;

  void start() override;
  void onTriggerEnter(mp::Collider& other) override;
  static void registerType();

 private:
  mp::Routine Finish();
};

/// An item volume: counts items that come to rest in it, refuels the truck.
class ItemTrigger : public mp::Behaviour {
 public:
  mp::Ref<ItemManager> manager;

  void start() override;
  void onTriggerEnter(mp::Collider& other) override;
  static void registerType();
};

/// A collectable item (a crate): counted at most once per 10 s.
class Item : public mp::Behaviour {
 public:
  static constexpr float kRecountDelay = 10;

  bool taken = false;
  int score = 1;

  mp::Routine ReScore();
  static void registerType();
};

/// A coin or fuel award, gone once collected.
class AwardTrigger : public mp::Behaviour {
 public:
  AwardItem itemType = AwardItem::CoinAward;
  mp::Ref<ItemManager> manager;
  int awardScore = 100;
  bool playAudio = false;
  mp::Ref<mp::AudioSource> awardAudioSource;

  void start() override;
  void onTriggerEnter(mp::Collider& other) override;
  static void registerType();
};

/// Mud: a third of the engine power and a steady brake while the truck is in it.
class SwampTrigger : public mp::Behaviour {
 public:
  float brakeMultiplier = 3;
  float brakePower = 100;

  void onTriggerEnter(mp::Collider& other) override;
  void onTriggerStay(mp::Collider& other) override;
  void onTriggerExit(mp::Collider& other) override;
  static void registerType();
};

}  // namespace game

#pragma once
// The small behaviours on a bus level's trigger volumes and obstacles. Each
// tests the tag of the object carrying the entering collider ("Player" for
// the bus, "Char" for a passenger) and reports to the HUD (UIManager), pays
// coins, stops the bus or hides objects. None guards against repetition: each
// acts on every qualifying contact while active (the HUD itself runs one
// outcome per level).

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace mp {
class Animator;
}

namespace game {

/// The goal: hides the sibling "Brand_3B" on its first frame; the bus entering wins.
class GameWin : public mp::Behaviour {
 public:
  void start() override;
  void onTriggerEnter(mp::Collider& other) override;
  static void registerType();
};

/// A failure obstacle: the bus touching it loses the level.
class gamelose : public mp::Behaviour {
 public:
  void onCollisionEnter(const mp::Collision& c) override;
  static void registerType();
};

/// A rotating coin: turns every frame, pays 20 to 30 coins and hides `coin` when the bus touches it.
class rotaer : public mp::Behaviour {
 public:
  float speed = 0;
  mp::Vec3 der{0};  ///< degrees per second about each local axis, before `speed`
  mp::Ref<mp::SceneObject> coin;

  void update() override;
  void onTriggerEnter(mp::Collider& other) override;
  static void registerType();
};

/// The bus's boarding volume: a passenger entering it boards (is hidden).
class Pickup : public mp::Behaviour {
 public:
  void onTriggerEnter(mp::Collider& other) override;
  static void registerType();
};

/// A passenger stop: the bus arriving stops dead and the waiting passengers walk to it.
class CahrAnim : public mp::Behaviour {
 public:
  std::vector<mp::Ref<mp::Animator>> anims;
  mp::Ref<mp::SceneObject> currentBus;  ///< not read
  mp::Ref<mp::SceneObject> godRay;

  void onTriggerEnter(mp::Collider& other) override;
  static void registerType();
};

/// Hides its own object when the bus enters it (route markers, gates).
class animController : public mp::Behaviour {
 public:
  void onTriggerEnter(mp::Collider& other) override;
  static void registerType();
};

}  // namespace game

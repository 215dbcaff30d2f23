#pragma once
// Stars per level: a won run earns one to three stars from the seconds it took
// and the hits its vehicle took, against thresholds the level tools write on
// each level's root (LevelStars), so they rise with the level's difficulty.
// The best of each level is kept under a key of our own (pref_keys.h) and a
// worse run never lowers it.
//
// A hit is the start of a contact with something the vehicle drives into (a
// contact whose normal points mostly up is ground or a ramp, not a hit) at a
// closing speed of at least kHitSpeed; contacts of one impact on several of
// the vehicle's colliders count once (kHitGap).

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"

namespace game {

/// How a level was won.
struct FinishedRun {
  float seconds = 0;  ///< game time from the level's start to the win, s
  int hits = 0;       ///< hits the vehicle took
};

constexpr int kMaxStars = 3;

/// The star thresholds of one level; sits on the level's root object.
class LevelStars : public mp::Behaviour {
 public:
  float threeStarSeconds = 60;  ///< a win within this many seconds can earn three stars, s
  float twoStarSeconds = 120;   ///< ...and within this many two, s (at least threeStarSeconds)
  int threeStarHits = 0;        ///< at most this many hits for three stars
  int twoStarHits = 2;          ///< at most this many hits for two

  /// Stars a won run earns: 1..3; thresholds out of order count as the stricter one.
  int starsFor(const FinishedRun& run) const;
  static void registerType();
};

/// Counts the hits of the vehicle it sits on (added at run time to the vehicle's body object).
class HitCounter : public mp::Behaviour {
 public:
  static constexpr float kHitSpeed = 1.5f;  ///< closing speed of a contact that counts, m/s
  static constexpr float kHitGap = 0.5f;    ///< seconds of game time within which contacts are one hit
  static constexpr float kGroundNormalY = 0.7f;  ///< contact normals steeper than this are ground

  int hits = 0;

  void onCollisionEnter(const mp::Collision& c) override;
  static void registerType();

 private:
  float lastHit_ = -1e9f;
};

/// Registers LevelStars and HitCounter, once however often both games ask.
void registerStarTypes();

/// The stored best of a key: 0..3 (a stored value outside that range reads 0, with a warning).
int bestStars(const std::string& key);
/// Stores `earned` when it beats the stored best; returns the best after it.
int recordStars(const std::string& key, int earned);
/// Stars as the panels draw them: '*' per star earned, '-' per star missed ("**-").
std::string starsText(int stars);
/// Stars of a won run and the level's best after it; both 0 when no level is live with thresholds.
struct StarAward {
  int earned = 0;
  int best = 0;
};
/// Scores the run against the live level's LevelStars and stores a better best under `key`.
StarAward awardStars(mp::Engine& engine, float seconds, const HitCounter* hits, const std::string& key);

/// The hit counter on `vehicle`, added when it has none.
HitCounter& hitCounterOn(mp::SceneObject& vehicle);

}  // namespace game

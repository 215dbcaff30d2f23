/*
 * Scores a won run and keeps each level's best. HitCounter filters collisions as they begin and
 * keeps a total on the vehicle. At the win awardStars hands that total and the time to the level's
 * LevelStars, then recordStars writes the result to the preferences only if it beats the stored
 * one.
 */
#include "game/shared/play/level_stars.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/collision.h"
#include "engine/prefs/prefs.h"
#include "game/shared/play/ghost_run.h"

namespace game {

void LevelStars::registerType() {
  mp::TypeRegistry::global()
      .add<LevelStars>("LevelStars")
      .field("threeStarSeconds", &LevelStars::threeStarSeconds)
      .field("twoStarSeconds", &LevelStars::twoStarSeconds)
      .field("threeStarHits", &LevelStars::threeStarHits)
      .field("twoStarHits", &LevelStars::twoStarHits);
}

int LevelStars::starsFor(const FinishedRun& run) const {
  // A NaN time (a broken clock) earns the one star every win gets.
  const bool timed = std::isfinite(run.seconds);
  // Out-of-order thresholds: three stars never ask less than two.
  const float three = std::min(threeStarSeconds, twoStarSeconds);
  const int threeHits = std::min(threeStarHits, twoStarHits);
  // Time and hits must both qualify. With limits of 60 s and 0 hits, then 120 s and 2 hits, a 50 s
  // run with one hit earns two stars, and with three hits one.
  if (timed && run.seconds <= three && run.hits <= threeHits) return 3;
  if (timed && run.seconds <= twoStarSeconds && run.hits <= twoStarHits) return 2;
  return 1;
}

void HitCounter::registerType() {
  mp::TypeRegistry::global().add<HitCounter>("HitCounter").runtime("hits", &HitCounter::hits);
}

void HitCounter::onCollisionEnter(const mp::Collision& c) {
  if (glm::length(c.relativeVelocity) < kHitSpeed) return;
  // Crates are the load, not an obstacle.
  if (c.object && c.object->compareTag("Item")) return;
  if (!c.contacts.empty() && c.contacts.front().normal.y > kGroundNormalY) return;
  const float now = mp::Time::time();
  // The gap runs from the last counted hit, and ignored contacts do not extend it: contacts at
  // 10.0, 10.3 and 10.6 s count as two hits.
  if (now - lastHit_ < kHitGap) return;
  lastHit_ = now;
  ++hits;
}

void registerStarTypes() {
  // A static local is initialised on the first call only, so later calls register nothing.
  static const bool once = [] {
    LevelStars::registerType();
    HitCounter::registerType();
    GhostRun::registerType();
    return true;
  }();
  (void)once;
}

int bestStars(const std::string& key) {
  const int stored = mp::Prefs::getInt(key, 0);
  if (stored >= 0 && stored <= kMaxStars) return stored;
  mp::Log::warnf("\"{}\" holds {} stars, outside 0..{}; read as none", key, stored, kMaxStars);
  return 0;
}

int recordStars(const std::string& key, int earned) {
  earned = std::clamp(earned, 0, kMaxStars);
  const int best = bestStars(key);
  if (earned <= best) return best;
  // A stored value out of range was read as 0, so the first star earned replaces it.
  mp::Prefs::setInt(key, earned);
  return earned;
}

std::string starsText(int stars) {
  stars = std::clamp(stars, 0, kMaxStars);
  return std::string(size_t(stars), '*') + std::string(size_t(kMaxStars - stars), '-');
}

StarAward awardStars(mp::Engine& engine, float seconds, const HitCounter* hits, const std::string& key) {
  const auto* rule = engine.findObjectOfType<LevelStars>();
  if (!rule) return {};
  StarAward a;
  // Without a counter the run is scored as having no hits.
  a.earned = rule->starsFor({seconds, hits ? hits->hits : 0});
  a.best = recordStars(key, a.earned);
  return a;
}

HitCounter& hitCounterOn(mp::SceneObject& vehicle) {
  if (auto* h = vehicle.getComponent<HitCounter>()) return *h;
  return *vehicle.addComponent<HitCounter>();
}

}  // namespace game

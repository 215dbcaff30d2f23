#pragma once
// ItemManager, the truck level's score keeper: the running score (the truck
// coin balance "Coins" carried through the level), the fuel that drains one
// unit per FualInterval, the clock since the level's first frame and the best
// time per level. Other behaviours find it as the one ItemManager in the scene.
//
// First frame: startTime, score from "Coins", fuel gauge, then the fuel routine
// and a save of the score every 3 s of scaled time. Every frame: the clock.
// Fuel below 0: the fuel-out panel, the score saved, the truck's control off
// and slow motion at 0.4343. The finish line (FinishTrigger) marks the level
// finished; from then on fuel no longer drains, so a finished run cannot end
// in a fuel-out afterwards. The finish also awards the level's stars
// (LevelStars on the active level's root; the truck's hits counted from the
// first frame) and writes them to `starsText` with the level's best; a
// GhostRun records the truck and shows the level's best finish as a ghost.

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace mp {
class Text;
class Slider;
class AudioSource;
}  // namespace mp

namespace game {

class GhostRun;
class HitCounter;

/// Where a truck level stands.
enum class LevelState { Running, Finished, OutOfFuel };

class ItemManager : public mp::Behaviour {
 public:
  /// Seconds of scaled time between two saves of the score.
  static constexpr float kSaveInterval = 3;
  /// Time scale of the fuel-out slow motion.
  static constexpr float kFuelOutTimeScale = 0.4343f;

  int TotalScore = 0;
  mp::Ref<mp::Text> ScoreText;
  mp::Ref<mp::Text> FinishMenuText;
  mp::Ref<mp::Slider> FuelSlider;
  mp::Ref<mp::Text> FuelText;
  int TotalFuel = 100;
  float FualInterval = 0.3f;  ///< seconds of game time per fuel unit
  mp::Ref<mp::AudioSource> Alarm;
  mp::Ref<mp::SceneObject> finishMenu;
  mp::Ref<mp::Text> timerText;
  mp::Ref<mp::Text> bestTime;
  mp::Ref<mp::Text> currentTime;
  mp::Ref<mp::Text> starsText;  ///< the finish panel's stars line
  // Runtime.
  float startTime = 0;
  std::string textTime;
  float guiTime = 0;
  float minutes = 0;
  float seconds = 0;
  LevelState state = LevelState::Running;
  int starsEarned = 0;  ///< 0 until a finish on a level with thresholds
  int starsBest = 0;

  /// Adds to the score and its label; nothing once out of fuel, so the panel's figure stays the stored one.
  void AddScore(int value);
  bool outOfFuel() const { return state == LevelState::OutOfFuel; }
  void TimeUP();
  void SaveBestTime();
  std::string ReadBestTime() const;
  std::string ReadCurrentTIme() const;
  mp::Routine FuelValue();
  /// Called by the finish line: the run is over, fuel stops draining.
  void markFinished();
  /// Awards the stars of the finished run, stores a better best and shows both.
  void AwardStars();

  void start() override;
  void update() override;
  static void registerType();

  /// "MM:SS" as the clock shows it: each part at least two digits (65.4 s -> 01:05, 6000 s -> 100:00).
  static std::string clockText(float minutes, float seconds);
  /// The finish panel's text: minutes, ":", whole seconds, each with a "0" in front below 10.
  static std::string timeText(float minutes, float seconds);

 private:
  mp::Routine LevelStart();
  void fuelOut();
  void startGhost(mp::SceneObject& truck);
  /// Puts the hit counter and the ghost on the truck once it is in the scene.
  void watchTruck();
  mp::Ref<HitCounter> hits_;  ///< the truck's HitCounter
  mp::Ref<GhostRun> ghost_;   ///< records the run, shows the level's best
};

}  // namespace game

#pragma once
// The level HUD of a bus level scene: its panels (loading, countdown, pause,
// win, loss), the win and loss flows, the coin payment and the level unlock on
// a win, the buttons (pause, resume, restart, home, next, control types), the
// countdown text, the win particles and the coin sound.
//
// Outcome: once a win or a loss is under way, a second GameWin(), GameOver()
// or WaitThenGameOver() does nothing, so a level pays once and shows one
// panel; a reload starts a fresh HUD.
//
// What the player reads: `levelText` the level number within the mode,
// `coinsText` the coin total as it grows, `winInfoText` and `loseInfoText`
// the level, the coins earned in it and, for a loss, whether the time ran out
// (GameOver, the countdown's), the bus hit something (WaitThenGameOver
// started directly, the collision's) or it tipped over (update() sees the bus's
// controller report it on its side); the control-type buttons mark the type
// in use; a win adds the stars earned and the level's best (LevelStars on the
// level's root; none when the level has no thresholds); `startHint` stays up
// for the level's first kStartHintSeconds, except on the first level of a mode
// until its first-level hints (FirstLevelHints) have been learnt: then it
// carries them, step by step, until the level ends; a win marks them seen.
// Once the bus is spawned a GhostRun on the HUD records it and shows the
// level's best winning run beside it; a faster win replaces that ghost.
// All optional.
//
// Horn: the H key or the horn button plays the horn chosen for the bus in the
// garage through the bus's "Horn" audio source (its own clip when the garage
// has not run in this process; the HUD's source when the bus has none).
//
// Hooks: awake() registers the HUD and sets the level up; update() pauses on
// Escape (desktop), sounds the horn on H and watches for the bus on its side;
// losing focus opens the pause panel of a running level.

#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/assets.h"
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/template_ref.h"
#include "game/shared/play/first_level_hints.h"

namespace mp {
class AudioSource;
class Image;
class Rigidbody;
class Text;
}  // namespace mp

namespace game {

class GhostRun;
class HitCounter;

class UIManager : public mp::Behaviour {
 public:
  enum class Outcome { None, Winning, Won, Losing, Lost };
  enum class LossReason { None, TimeUp, Crash, Tipped };

  mp::Ref<mp::SceneObject> loadingPanel;
  mp::Ref<mp::SceneObject> timerPanel;
  mp::Ref<mp::Text> timerText;
  mp::Ref<mp::Image> steeringImage;
  mp::TemplateRef winParticals;
  mp::AssetRef<mp::AudioClip> winSound;
  mp::AssetRef<mp::AudioClip> coinSound;
  bool canGiveReward = false;
  mp::Ref<mp::SceneObject> pausedPanel;
  mp::Ref<mp::SceneObject> winPanel;
  mp::Ref<mp::SceneObject> losePanel;
  /// Shown for the first seconds of a level (which obstacles end it).
  mp::Ref<mp::SceneObject> startHint;
  mp::Ref<mp::Text> levelText;
  mp::Ref<mp::Text> coinsText;
  mp::Ref<mp::Text> winInfoText;
  mp::Ref<mp::Text> loseInfoText;
  /// The four control-type buttons, in the package's order (arrows, gyro, wheel, joystick).
  std::vector<mp::Ref<mp::SceneObject>> controlButtons;
  mp::Ref<mp::Rigidbody> currentBus;  ///< written by the mode manager
  mp::Ref<mp::AudioSource> audioSource;  ///< runtime

  /// Seconds of game time the start hint stays up.
  static constexpr float kStartHintSeconds = 4;

  /// The HUD of the running level scene.
  static inline mp::Ref<UIManager> instance;

  void StopTime();
  void ResumeTime();
  void PausedButtonClick();
  void ResumeButtonClick();
  void RestartButtonClick();
  void HomeButtonClick();
  void NextButtonClick();
  void LoadScene(const std::string& sceneName);
  void CoinsSound();
  void SpwnWinParticals(mp::SceneObject* at);
  void GameWin();
  void GameOver();
  void SetTimer(float timer);
  void ArrowButtonClick();
  void GyroButtonClick();
  void SteeringButtonClick();
  void JoyStickButtonClick();
  void HornButtonClick();

  mp::Routine WaitThenWinGame();
  mp::Routine WaitThenGameOver();

  /// The countdown text SetTimer writes for `timer` seconds, as a clock reads ("1:05" for 65).
  static std::string timerTextFor(float timer);
  /// Where the horn sounds: the spawned bus's "Horn" source, else the HUD's own.
  mp::AudioSource* hornSource() const;
  Outcome outcome() const { return outcome_; }
  LossReason lossReason() const { return lossReason_; }
  /// The level's number within its mode, from 1.
  static int levelNumber();
  /// Coins earned since the level opened (win pay and collected coins).
  int coinsEarned() const;
  bool paused() const { return paused_; }
  /// Stars the win earned (0 before a win or on a level without thresholds) and the level's best after it.
  int starsEarned() const { return starsEarned_; }
  int starsBest() const { return starsBest_; }
  /// The key of the running level's best stars.
  static std::string starsKey();
  /// The first-level hints in progress, or nullptr when this level shows none.
  const FirstLevelHints* hints() const { return hints_ ? &*hints_ : nullptr; }
  /// The key that says the hints of this scene's kind of mode have been seen.
  static std::string hintsKey();

  void awake() override;
  void update() override;
  void onApplicationFocus(bool focused) override;
  void onDestroy() override;
  static void registerType();

 private:
  void showCoins();
  void markControlType();
  void watchHits();
  void awardStars();
  void startHints();
  void showHint();
  void endHints(bool learnt);
  std::optional<FirstLevelHints> hints_;
  std::string hintShown_;
  void startGhost(mp::SceneObject& bus);
  mp::Ref<HitCounter> hits_;
  mp::Ref<GhostRun> ghost_;  ///< the bus's HitCounter once it is spawned
  float startedAt_ = 0;
  int starsEarned_ = 0;
  int starsBest_ = 0;
  Outcome outcome_ = Outcome::None;
  LossReason lossReason_ = LossReason::None;
  int coinsAtStart_ = 0;
  int coinsShown_ = -1;
  bool paused_ = false;
};

}  // namespace game

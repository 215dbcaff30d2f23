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
// A bus on its side loses the level: update() sees the bus's controller report
// it tipped over, writes kTippedReason into loseReason and runs GameOver().
//
// Hooks: awake() registers the HUD and sets the level up; update() pauses on
// Escape (desktop) and watches the bus; losing focus opens the pause panel of a
// running level.

#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/core/assets.h"
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/template_ref.h"

namespace mp {
class AudioSource;
class Image;
class Rigidbody;
class Text;
}  // namespace mp

namespace game {

class UIManager : public mp::Behaviour {
 public:
  enum class Outcome { None, Winning, Won, Losing, Lost };
  /// The loss panel's reason when the bus ends up on its side.
  static constexpr const char* kTippedReason = "THE BUS TIPPED OVER";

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
  mp::Ref<mp::Text> loseReason;  ///< optional: why the level was lost, on the loss panel
  mp::Ref<mp::Rigidbody> currentBus;  ///< written by the mode manager
  mp::Ref<mp::AudioSource> audioSource;  ///< runtime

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

  mp::Routine WaitThenWinGame();
  mp::Routine WaitThenGameOver();

  /// The countdown text SetTimer writes for `timer` seconds ("1:5" for 65).
  static std::string timerTextFor(float timer);
  Outcome outcome() const { return outcome_; }
  bool paused() const { return paused_; }

  void awake() override;
  void update() override;
  void onApplicationFocus(bool focused) override;
  void onDestroy() override;
  static void registerType();

 private:
  Outcome outcome_ = Outcome::None;
  bool paused_ = false;
};

}  // namespace game

/*
 * Runs the HUD of a bus level: it shows and hides panels, stops and starts game time, and carries
 * a win or a loss from the first signal to its panel. outcome_ gates that flow, and it leaves None
 * once, so later signals are ignored. GameWin() pays and saves at once, then a routine waits
 * before showing the panel and stopping time; a loss waits the same way but saves nothing. Leaving
 * the level goes through LoadScene(), and the next HUD's awake() starts time again. The level
 * choice lives in CommonInfo's statics, which outlast the scene.
 */
#include "game/play/ui_manager.h"

#include <cmath>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/content/scene_manager.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/saturating.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/play/chance.h"
#include "game/play/common_info.h"
#include "game/play/pref_keys.h"
#include "kits/buscar/car_controller.h"
#include "kits/buscar/controller_settings.h"

namespace game {

using mp::Log;
using mp::Prefs;
using mp::SceneObject;
namespace buscar = mp::buscar;

namespace {

/// Coins a won level pays, both ends included.
constexpr int kWinCoinsMin = 200;
constexpr int kWinCoinsMax = 300;
/// Seconds of game time between the win and its panel.
constexpr double kWinPanelDelay = 1.1;
/// Seconds of game time between the loss and its panel.
constexpr double kLosePanelDelay = 1.0;
constexpr const char* kMenuScene = "MainManu";

// An empty reference is skipped, so a scene may leave out a panel without a check at the call.
void show(const mp::Ref<SceneObject>& r, bool on) {
  if (SceneObject* o = r.get()) o->setActive(on);
}

void setMobileType(buscar::MobileControllerType t) { buscar::ControllerSettings::mobileControllerType = t; }

}  // namespace

void UIManager::registerType() {
  mp::TypeRegistry::global()
      .add<UIManager>("UIManager")
      .field("loadingPanel", &UIManager::loadingPanel)
      .field("timerPanel", &UIManager::timerPanel)
      .field("timerText", &UIManager::timerText)
      .field("steeringImage", &UIManager::steeringImage)
      .field("winParticals", &UIManager::winParticals)
      .field("winSound", &UIManager::winSound)
      .field("coinSound", &UIManager::coinSound)
      .field("canGiveReward", &UIManager::canGiveReward)
      .field("pausedPanel", &UIManager::pausedPanel)
      .field("winPanel", &UIManager::winPanel)
      .field("losePanel", &UIManager::losePanel)
      .field("loseReason", &UIManager::loseReason)
      .runtime("currentBus", &UIManager::currentBus)
      .runtime("audioSource", &UIManager::audioSource)
      .op("StopTime", &UIManager::StopTime)
      .op("ResumeTime", &UIManager::ResumeTime)
      .op("PausedButtonClick", &UIManager::PausedButtonClick)
      .op("ResumeButtonClick", &UIManager::ResumeButtonClick)
      .op("RestartButtonClick", &UIManager::RestartButtonClick)
      .op("HomeButtonClick", &UIManager::HomeButtonClick)
      .op("NextButtonClick", &UIManager::NextButtonClick)
      .op("LoadScene", mp::ArgKind::String,
          [](UIManager& u, const mp::Arg& a) { u.LoadScene(std::get<std::string>(a)); })
      .op("CoinsSound", &UIManager::CoinsSound)
      .op("SpwnWinParticals", mp::ArgKind::Object,
          [](UIManager& u, const mp::Arg& a) { u.SpwnWinParticals(std::get<mp::Ref<SceneObject>>(a).get()); })
      .op("GameWin", &UIManager::GameWin)
      .op("GameOver", &UIManager::GameOver)
      .op("SetTimer", mp::ArgKind::Float, [](UIManager& u, const mp::Arg& a) { u.SetTimer(std::get<float>(a)); })
      .op("ArrowButtonClick", &UIManager::ArrowButtonClick)
      .op("GyroButtonClick", &UIManager::GyroButtonClick)
      .op("SteeringButtonClick", &UIManager::SteeringButtonClick)
      .op("JoyStickButtonClick", &UIManager::JoyStickButtonClick);
}

void UIManager::awake() {
  // The first HUD to awake keeps the slot while its reference holds; a second one does not replace
  // it.
  if (!instance) instance = this;
  audioSource = getComponent<mp::AudioSource>();
  show(loadingPanel, false);
  show(timerPanel, false);
  if (mp::Text* t = timerText.get()) t->setText("");
  if (mp::Text* t = loseReason.get()) t->setText("");
  mp::AudioListener::setVolume(Prefs::getFloat(CommonInfo::VOL, 1.0f));
  buscar::ControllerSettings::mainControllerType = buscar::MainControllerType::Mobile;
  if (CommonInfo::steerings) {
    int choice = Prefs::getInt(keys::optionChoice(CommonInfo::currentBusName, CommonInfo::STEERING), 0);
    const auto& list = *CommonInfo::steerings;
    mp::Image* img = steeringImage.get();
    // The stored choice may come from a longer list, so both ends are checked before it is used as
    // an index.
    if (choice >= 0 && size_t(choice) < list.size()) {
      if (img && list[size_t(choice)].image) img->setSprite(list[size_t(choice)].image.ptr);
    } else {
      Log::warnf("steering wheel choice {} is outside the {} options; the wheel keeps its picture", choice,
                 list.size());
    }
  }
  show(pausedPanel, false);
  show(winPanel, false);
  show(losePanel, false);
  // Pause, win and loss leave the time scale at 0, and restarting from those panels does not raise
  // it. Without this line the reloaded level would stand still.
  mp::Time::setTimeScale(1);
}

void UIManager::onDestroy() {
  // Clears the slot only if it is this HUD's own, so destroying another HUD does not unregister
  // the current one.
  if (instance.get() == this) instance.reset();
}

void UIManager::update() {
  // Checked only while the level is undecided, so a bus lying on its side after a win does not
  // turn it into a loss. Until currentBus is set, or if it has no CarController, the check is
  // skipped.
  if (outcome_ == Outcome::None)
    if (mp::Rigidbody* bus = currentBus.get())
      if (auto* car = bus->object().getComponent<buscar::CarController>(); car && car->tippedOver()) {
        if (mp::Text* t = loseReason.get()) t->setText(kTippedReason);
        GameOver();
        return;
      }
  // Escape does nothing once the level is decided, so it cannot restart time behind the win or
  // loss panel.
  if (!mp::Input::getKeyDown(mp::Key::Escape) || outcome_ != Outcome::None) return;
  if (paused_) ResumeButtonClick();
  else PausedButtonClick();
}

void UIManager::onApplicationFocus(bool focused) {
  // Only losing focus acts; when focus returns the level stays paused until the player resumes it.
  if (!focused && !paused_ && outcome_ == Outcome::None) PausedButtonClick();
}

void UIManager::StopTime() { mp::Time::setTimeScale(0); }
void UIManager::ResumeTime() { mp::Time::setTimeScale(1); }

void UIManager::PausedButtonClick() {
  show(pausedPanel, true);
  paused_ = true;
  StopTime();
}

void UIManager::ResumeButtonClick() {
  show(pausedPanel, false);
  paused_ = false;
  ResumeTime();
}

void UIManager::RestartButtonClick() { LoadScene(mp::Scenes::activeName()); }
void UIManager::HomeButtonClick() { LoadScene(kMenuScene); }

// Moves on by changing the statics and reloading the same scene. With endIndexOfMode at 4, going
// on from level 4 gives 5, which wraps to 0; levelToUnlock keeps counting and is not wrapped.
void UIManager::NextButtonClick() {
  CommonInfo::levelToUnlock += 1;
  CommonInfo::Leveltoload += 1;
  if (CommonInfo::endIndexOfMode < CommonInfo::Leveltoload) CommonInfo::Leveltoload = 0;
  RestartButtonClick();
}

void UIManager::LoadScene(const std::string& sceneName) {
  // Shown before the load starts, since loading is asynchronous and the old scene is still on
  // screen meanwhile.
  show(loadingPanel, true);
  (void)mp::Scenes::loadAsync(sceneName);
}

void UIManager::CoinsSound() {
  mp::AudioSource* s = audioSource.get();
  if (!s) return;
  // The one audio source serves both the coin and the win sound, so the clip is set before each
  // play.
  s->clip = coinSound;
  s->play();
}

void UIManager::SpwnWinParticals(SceneObject* at) {
  SceneObject* templ = winParticals.get();
  if (!templ || !at) return;
  (void)engine().instantiate(*templ, at->position(), at->rotation());
}

void UIManager::GameWin() {
  if (outcome_ != Outcome::None) return;
  // Set before the payment, so a second win signal, even in the same frame, finds the level
  // decided and pays nothing.
  outcome_ = Outcome::Winning;
  if (mp::AudioSource* s = audioSource.get()) {
    s->clip = winSound;
    s->play();
  }
  if (canGiveReward)
    Prefs::setInt(CommonInfo::COINS,
                  mp::saturatingAdd(Prefs::getInt(CommonInfo::COINS, 0), randomInclusive(kWinCoinsMin, kWinCoinsMax)));
  std::string key = keys::levelProgress(mp::Scenes::activeName(), CommonInfo::mode, CommonInfo::isOffRoadNigh,
                                        CommonInfo::endIndexOfMode);
  int u = CommonInfo::levelToUnlock;
  // Progress only goes up: with 5 stored, winning again with levelToUnlock at 3 leaves 5. A mode
  // with nothing stored counts as 1, so the first value written is at least 2.
  if (u > Prefs::getInt(key, 1)) Prefs::setInt(key, u);
  startRoutine(WaitThenWinGame());
}

// The delay runs on game time, so StopTime() has to come after it; with time stopped first, the
// wait would not end and the panel would not appear.
mp::Routine UIManager::WaitThenWinGame() {
  co_await mp::WaitSeconds(kWinPanelDelay);
  if (mp::AudioSource* s = audioSource.get()) s->stop();
  show(winPanel, true);
  outcome_ = Outcome::Won;
  StopTime();
}

void UIManager::GameOver() {
  if (outcome_ != Outcome::None) return;
  startRoutine(WaitThenGameOver());
}

mp::Routine UIManager::WaitThenGameOver() {
  // The guard is repeated here because the routine is public and can be started without
  // GameOver(). It also sets Losing itself, so both ways in are covered.
  if (outcome_ != Outcome::None) co_return;
  outcome_ = Outcome::Losing;
  co_await mp::WaitSeconds(kLosePanelDelay);
  show(losePanel, true);
  outcome_ = Outcome::Lost;
  StopTime();
}

// Neither part is padded with zeros. Halves go to the even second: 62.5 gives "1:2" and 63.5 gives
// "1:4".
std::string UIManager::timerTextFor(float timer) {
  float minutes = std::floor(timer / 60.0f);
  // Round half to even, as the countdown's texts always have.
  float seconds = std::nearbyint(std::fmod(timer, 60.0f));
  return fmt::format("{}:{}", int(minutes), int(seconds));
}

void UIManager::SetTimer(float timer) {
  show(timerPanel, true);
  if (mp::Text* t = timerText.get()) t->setText(timerTextFor(timer));
}

// The four control buttons write a static setting that awake() leaves alone, so the player's
// choice survives a restart of the level.
void UIManager::ArrowButtonClick() { setMobileType(buscar::MobileControllerType::TouchScreen); }
void UIManager::GyroButtonClick() { setMobileType(buscar::MobileControllerType::Gyro); }
void UIManager::SteeringButtonClick() { setMobileType(buscar::MobileControllerType::SteeringWheel); }
void UIManager::JoyStickButtonClick() { setMobileType(buscar::MobileControllerType::Joystick); }

}  // namespace game

/*
 * Runs the HUD of a bus level: panels, texts, sounds, pause and the single outcome of a level.
 * Triggers, the countdown and update() report a win or a loss; the first one to set outcome_ wins,
 * and a routine then waits briefly, fills in the result panel and stops time. Coins, progress and
 * hints are kept in the preferences, while the level to play sits in CommonInfo, which outlives a
 * scene load. Loading a scene does not restart time here, so awake() does it for the next level.
 */
#include "game/bus/play/ui_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
#include "game/bus/play/chance.h"
#include "game/bus/play/ui_marks.h"
#include "game/shared/play/common_info.h"
#include "game/shared/play/control_bindings.h"
#include "game/shared/play/ghost_run.h"
#include "game/shared/play/level_stars.h"
#include "game/shared/play/pref_keys.h"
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

void show(const mp::Ref<SceneObject>& r, bool on) {
  if (SceneObject* o = r.get()) o->setActive(on);
}

}  // namespace

// Ops with an argument need a lambda that takes the type named by their ArgKind out of the Arg;
// the others bind the method directly.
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
      .field("startHint", &UIManager::startHint)
      .field("levelText", &UIManager::levelText)
      .field("coinsText", &UIManager::coinsText)
      .field("winInfoText", &UIManager::winInfoText)
      .field("loseInfoText", &UIManager::loseInfoText)
      .field("controlButtons", &UIManager::controlButtons)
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
      .op("JoyStickButtonClick", &UIManager::JoyStickButtonClick)
      .op("HornButtonClick", &UIManager::HornButtonClick);
}

void UIManager::awake() {
  // The first HUD keeps the role; onDestroy() clears the reference only if it still points to the
  // object going away.
  if (!instance) instance = this;
  audioSource = getComponent<mp::AudioSource>();
  show(loadingPanel, false);
  show(timerPanel, false);
  if (mp::Text* t = timerText.get()) t->setText("");
  mp::AudioListener::setVolume(Prefs::getFloat(CommonInfo::VOL, 1.0f));
  buscar::ControllerSettings::mainControllerType = buscar::MainControllerType::Mobile;
  if (CommonInfo::steerings) {
    int choice = Prefs::getInt(keys::optionChoice(CommonInfo::chosenBusName(), CommonInfo::STEERING), 0);
    const auto& list = *CommonInfo::steerings;
    mp::Image* img = steeringImage.get();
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
  // The pause and result panels leave the time scale at 0, and leaving through their buttons does
  // not reset it.
  mp::Time::setTimeScale(1);
  // The balance at the start is the base for coinsEarned(), so it has to be read before the level
  // can pay anything.
  coinsAtStart_ = Prefs::getInt(CommonInfo::COINS, 0);
  startedAt_ = mp::Time::time();
  ControlBindings::load().apply();
  if (mp::Text* t = levelText.get()) t->setText(fmt::format("LEVEL {}", levelNumber()));
  showCoins();
  markControlType();
  startHints();
  // The plain hint with its time limit is for levels where startHints() set up no guided hints;
  // those control the same object themselves.
  if (startHint && !hints_) {
    show(startHint, true);
    invoke([this] { show(startHint, false); }, kStartHintSeconds);
  }
}

std::string UIManager::hintsKey() {
  std::string scene = mp::Scenes::activeName();
  // The cast to unsigned char matters because tolower() is undefined for negative values. After
  // this, a scene name with "pickup" in any case selects the pickup key, and other names the
  // parking key.
  std::transform(scene.begin(), scene.end(), scene.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return keys::hintsSeen(scene.find("pickup") != std::string::npos ? keys::kHintsBusPickup : keys::kHintsBusParking);
}

void UIManager::startHints() {
  // Guided hints belong to the first level of a mode and stop once a win has stored the key.
  if (CommonInfo::Leveltoload != CommonInfo::startIndexOfMode || keys::isYes(Prefs::getInt(hintsKey(), 0))) return;
  if (!startHint) return;
  const bool pickup = hintsKey() == keys::hintsSeen(keys::kHintsBusPickup);
  hints_.emplace(pickup ? FirstLevelHints::Goal::Pickup : FirstLevelHints::Goal::Park);
  show(startHint, true);
  showHint();
}

void UIManager::showHint() {
  if (!hints_) return;
  std::string text = hints_->text(buscar::ControllerSettings::mobileControllerType, false);
  // update() calls this every frame while hints exist, so unchanged text must cost no more than
  // the comparison.
  if (text == hintShown_) return;
  hintShown_ = text;
  SceneObject* hint = startHint.get();
  SceneObject* label = hint ? hint->find("Text") : nullptr;
  // A child called "Text" takes precedence; the hint object's own text is used when there is no
  // such child.
  if (mp::Text* t = label ? label->getComponent<mp::Text>() : hint ? hint->getComponent<mp::Text>() : nullptr) t->setText(text);
  show(startHint, !text.empty());
}

void UIManager::endHints(bool learnt) {
  if (!hints_) return;
  // showHint() must run after finish(), so that the panel follows the finished state.
  hints_->finish();
  showHint();
  // A lost first run shows them again next time; a loss changes no key.
  if (learnt) Prefs::setInt(hintsKey(), keys::kYes);
}

// Indices run on across modes: with a first index of 5, index 7 reads as level 3.
int UIManager::levelNumber() { return CommonInfo::Leveltoload - CommonInfo::startIndexOfMode + 1; }

int UIManager::coinsEarned() const {
  // In 64 bits: a stored balance may sit anywhere in int's range.
  long long earned = static_cast<long long>(Prefs::getInt(CommonInfo::COINS, 0)) - coinsAtStart_;
  // A balance of 2147483647 after a start of -1 gives 2147483648, one more than int holds, and is
  // cut to 2147483647.
  return static_cast<int>(std::clamp<long long>(earned, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void UIManager::showCoins() {
  int coins = Prefs::getInt(CommonInfo::COINS, 0);
  // Coins are paid straight into the preferences, so the balance is polled here and the text
  // rebuilt when it differs.
  if (coins == coinsShown_) return;
  coinsShown_ = coins;
  if (mp::Text* t = coinsText.get()) t->setText(std::to_string(coins));
}

void UIManager::markControlType() { markMobileControl(controlButtons); }

void UIManager::onDestroy() {
  if (instance.get() == this) instance.reset();
}

void UIManager::watchHits() {
  // Tried every frame until a bus is found, since it may be spawned after the HUD. Holding hits_
  // also keeps the ghost from being started again.
  if (hits_) return;
  SceneObject* bus = nullptr;
  if (mp::Rigidbody* rb = currentBus.get()) bus = &rb->object();
  // Covers scenes whose mode manager does not hand the bus to the HUD.
  if (!bus)
    if (auto* car = engine().findObjectOfType<buscar::CarController>()) bus = &car->object();
  if (!bus) return;
  hits_ = &hitCounterOn(*bus);
  startGhost(*bus);
}

void UIManager::startGhost(SceneObject& bus) {
  // The qualifier is needed: inside the class, the plain name would find the member instead of the
  // free function.
  ghost_ = game::startGhost(object(), bus, starsKey(), CommonInfo::Leveltoload);
}

std::string UIManager::starsKey() {
  return keys::busStars(mp::Scenes::activeName(), CommonInfo::mode, CommonInfo::isOffRoadNigh, CommonInfo::Leveltoload);
}

void UIManager::awardStars() {
  const StarAward a = game::awardStars(engine(), mp::Time::time() - startedAt_, hits_.get(), starsKey());
  starsEarned_ = a.earned;
  starsBest_ = a.best;
}

void UIManager::update() {
  // Comes before the outcome test so that coins paid after the end still show.
  showCoins();
  // Once an outcome is under way the horn key, Escape, hints and the tipping test are all out of
  // use.
  if (outcome_ != Outcome::None) return;
  if (mp::Rigidbody* bus = currentBus.get())
    if (auto* car = bus->object().getComponent<buscar::CarController>(); car && car->tippedOver()) {
      // The reason has to be set first, because WaitThenGameOver() takes a missing one for a
      // crash.
      lossReason_ = LossReason::Tipped;
      startRoutine(WaitThenGameOver());
      return;
    }
  watchHits();
  if (hints_) {
    if (SceneObject* bus = hits_ ? &hits_->object() : nullptr)
      if (auto* rb = bus->getComponent<mp::Rigidbody>()) hints_->observe(glm::length(rb->velocity()));
    showHint();
  }
  if (mp::Input::getKeyDown(mp::Key::H) && !paused_) HornButtonClick();
  if (!mp::Input::getKeyDown(mp::Key::Escape)) return;
  if (paused_) ResumeButtonClick();
  else PausedButtonClick();
}

void UIManager::onApplicationFocus(bool focused) {
  // Getting the focus back does not resume; the player does that. A decided level is left alone so
  // the pause panel does not cover its result.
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

void UIManager::NextButtonClick() {
  // Both counters move together, so a win on the next level stores the progress that belongs to
  // it.
  CommonInfo::levelToUnlock += 1;
  CommonInfo::Leveltoload += 1;
  // After the mode's last level, its first again: level 0 of the scene may
  // belong to another mode (desert parking shares the city's scene), and the
  // progress a win writes stays that of the next level played.
  if (CommonInfo::endIndexOfMode < CommonInfo::Leveltoload) {
    // In a mode of levels 5 to 9, NEXT on level 9 first gives 10, then goes back to 5 with 7 as
    // the level to unlock.
    CommonInfo::Leveltoload = CommonInfo::startIndexOfMode;
    CommonInfo::levelToUnlock = CommonInfo::Leveltoload + 2;
  }
  // Reloading the same scene is enough: its mode manager reads the new Leveltoload when it is
  // created.
  RestartButtonClick();
}

void UIManager::LoadScene(const std::string& sceneName) {
  show(loadingPanel, true);
  (void)mp::Scenes::loadAsync(sceneName);
}

void UIManager::CoinsSound() {
  mp::AudioSource* s = audioSource.get();
  if (!s) return;
  // The HUD has one source for its sounds, so each sound sets its clip before playing.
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
  // Set before anything is paid, so that a second contact with the goal cannot pay, store progress
  // or start the routine again.
  outcome_ = Outcome::Winning;
  if (mp::AudioSource* s = audioSource.get()) {
    s->clip = winSound;
    s->play();
  }
  if (canGiveReward)
    Prefs::setInt(CommonInfo::COINS,
                  mp::saturatingAdd(Prefs::getInt(CommonInfo::COINS, 0), randomInclusive(kWinCoinsMin, kWinCoinsMax)));
  showCoins();
  std::string key = keys::levelProgress(mp::Scenes::activeName(), CommonInfo::mode, CommonInfo::isOffRoadNigh,
                                        CommonInfo::endIndexOfMode);
  int u = CommonInfo::levelToUnlock;
  // Progress only rises: replaying a level that would unlock 3 leaves a stored 6 as it is. With
  // nothing stored, 1 is assumed.
  if (u > Prefs::getInt(key, 1)) Prefs::setInt(key, u);
  awardStars();
  endHints(true);
  if (GhostRun* g = ghost_.get()) g->won(mp::Time::time() - startedAt_);
  startRoutine(WaitThenWinGame());
}

mp::Routine UIManager::WaitThenWinGame() {
  // The wait runs in game time, so StopTime() has to come after it; with time already stopped the
  // panel would not appear.
  co_await mp::WaitSeconds(kWinPanelDelay);
  if (mp::AudioSource* s = audioSource.get()) s->stop();
  if (mp::Text* t = winInfoText.get()) {
    std::string text = fmt::format("LEVEL {}   +{} COINS", levelNumber(), coinsEarned());
    // The condition matches NextButtonClick(), which goes back to the mode's first level from
    // here.
    if (CommonInfo::Leveltoload >= CommonInfo::endIndexOfMode)
      text += "\nLast level of this mode: NEXT starts it again";
    // With no stars earned the line is left out altogether.
    if (starsEarned_ > 0) text += fmt::format("\nSTARS {}   BEST {}", starsText(starsEarned_), starsText(starsBest_));
    t->setText(text);
  }
  show(winPanel, true);
  outcome_ = Outcome::Won;
  StopTime();
}

namespace {
const char* lossText(UIManager::LossReason r) {
  switch (r) {
    case UIManager::LossReason::TimeUp: return "TIME IS UP";
    case UIManager::LossReason::Tipped: return "THE BUS TIPPED OVER";
    default: return "THE BUS HIT SOMETHING";
  }
}
}  // namespace

void UIManager::GameOver() {
  // Without this test a countdown ending during another loss would replace its reason before the
  // panel shows it.
  if (outcome_ != Outcome::None) return;
  lossReason_ = LossReason::TimeUp;
  startRoutine(WaitThenGameOver());
}

mp::Routine UIManager::WaitThenGameOver() {
  // Tested here as well because collisions and tipping start the routine directly, and several
  // contacts can do so within the delay.
  if (outcome_ != Outcome::None) co_return;
  outcome_ = Outcome::Losing;
  endHints(false);
  // Only the countdown goes through GameOver; a direct start is a collision.
  if (lossReason_ == LossReason::None) lossReason_ = LossReason::Crash;
  co_await mp::WaitSeconds(kLosePanelDelay);
  if (mp::Text* t = loseInfoText.get())
    t->setText(fmt::format("{}\nLEVEL {}   +{} COINS",
                           lossText(lossReason_), levelNumber(),
                           coinsEarned()));
  show(losePanel, true);
  outcome_ = Outcome::Lost;
  StopTime();
}

std::string UIManager::timerTextFor(float timer) {
  // Whole seconds first (half to even, as the countdown's texts always have),
  // so 59.6 reads 1:00 and never 0:60.
  float rounded = std::nearbyint(timer);
  // The cap at ten million keeps the conversion to long in range; negative, infinite and NaN
  // values read 0:00. For example, 62.5 rounds to 62 and reads 1:02, while 75.5 rounds to 76 and
  // reads 1:16.
  long total = std::isfinite(rounded) && rounded > 0 ? long(std::min(rounded, 1e7f)) : 0;
  return fmt::format("{}:{:02}", total / 60, total % 60);
}

void UIManager::SetTimer(float timer) {
  show(timerPanel, true);
  if (mp::Text* t = timerText.get()) t->setText(timerTextFor(timer));
}

mp::AudioSource* UIManager::hornSource() const {
  SceneObject* bus = nullptr;
  if (mp::Rigidbody* rb = currentBus.get()) bus = &rb->object();
  if (!bus)
    if (auto* car = engine().findObjectOfType<buscar::CarController>()) bus = &car->object();
  // The bus's own "Horn" child is preferred; without it, or without a source on it, the HUD's
  // source sounds the horn.
  if (SceneObject* horn = bus ? bus->find("Horn") : nullptr)
    if (auto* s = horn->getComponent<mp::AudioSource>()) return s;
  return audioSource.get();
}

void UIManager::HornButtonClick() {
  mp::AudioSource* s = hornSource();
  if (!s) return;
  if (CommonInfo::horns && !CommonInfo::horns->empty()) {
    const auto& list = *CommonInfo::horns;
    int choice = Prefs::getInt(keys::optionChoice(CommonInfo::chosenBusName(), CommonInfo::HORN), 0);
    // A stored choice outside the list sounds the first horn, always unlocked.
    const HornInfo& horn = list[choice >= 0 && size_t(choice) < list.size() ? size_t(choice) : 0];
    // A horn without audio, like an empty list, leaves the source's present clip in place, and
    // that is what plays.
    if (horn.audio) s->clip = horn.audio;
  }
  s->play();
}

// The four control buttons differ just in the type they pass; chooseMobileControl() does the work
// and gets the button list along with it.
void UIManager::ArrowButtonClick() { chooseMobileControl(buscar::MobileControllerType::TouchScreen, controlButtons); }
void UIManager::GyroButtonClick() { chooseMobileControl(buscar::MobileControllerType::Gyro, controlButtons); }
void UIManager::SteeringButtonClick() { chooseMobileControl(buscar::MobileControllerType::SteeringWheel, controlButtons); }
void UIManager::JoyStickButtonClick() { chooseMobileControl(buscar::MobileControllerType::Joystick, controlButtons); }

}  // namespace game

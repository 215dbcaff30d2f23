/*
 * Runs a menu screen whose lasting values live in Prefs. awake() restores the volume and labels,
 * schedules the end of the loading panel and starts the promotion routine; after that the
 * registered operations do the work. UpdateCoins() shows the stored balance, so code that changes
 * coins must write Prefs first and call it afterwards. currentPromotionIndex is shared by the
 * routine and the promotion button, which is why a click opens the link of the entry on show.
 */
#include "game/bus/menus/main_menu_manager.h"

#include "engine/audio/audio_listener.h"
#include "engine/core/application.h"
#include "engine/core/saturating.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/bus/play/ui_marks.h"
#include "game/shared/ads/ad_manager.h"
#include "game/shared/play/common_info.h"
#include "kits/buscar/controller_settings.h"

namespace game {

using namespace mp;
using buscar::ControllerSettings;
using buscar::MobileControllerType;

void MainMenuManager::registerType() {
  TypeRegistry::global()
      .add<MainMenuManager>("MainMenuManager")
      .field("scrollRect", &MainMenuManager::scrollRect)
      .field("contentPanel", &MainMenuManager::contentPanel)
      .field("volSlider", &MainMenuManager::volSlider)
      .field("loadingPanel", &MainMenuManager::loadingPanel)
      .field("coinsTexts", &MainMenuManager::coinsTexts)
      .field("crossPromotionImage", &MainMenuManager::crossPromotionImage)
      .field("crossPromotions", &MainMenuManager::crossPromotions)
      .runtime("currentPromotionIndex", &MainMenuManager::currentPromotionIndex)
      .field("controlButtons", &MainMenuManager::controlButtons)
      .field("messagePanel", &MainMenuManager::messagePanel)
      .op("UpdateCoins", &MainMenuManager::UpdateCoins)
      .op<float>("SetVol", &MainMenuManager::SetVol)
      .op("ArrowButtonClick", &MainMenuManager::ArrowButtonClick)
      .op("GyroButtonClick", &MainMenuManager::GyroButtonClick)
      .op("SteeringButtonClick", &MainMenuManager::SteeringButtonClick)
      .op("JoyStickButtonClick", &MainMenuManager::JoyStickButtonClick)
      .op("WatachAdForCoins", &MainMenuManager::WatachAdForCoins)
      .op("CrossPromotionButtonClick", &MainMenuManager::CrossPromotionButtonClick)
      .op<std::string>("OpenLink", &MainMenuManager::OpenLink)
      .op<std::string>("OpneLink", &MainMenuManager::OpneLink)
      .op<SceneObject*>("SnapTo", &MainMenuManager::SnapTo)
      .op("Quit", &MainMenuManager::Quit);
}

void MainMenuManager::awake() {
  currentPromotionIndex = 0;
  if (!instance) instance = this;
  if (Slider* s = volSlider.get()) s->setValue(Prefs::getFloat(CommonInfo::VOL, 1.0f));
  // The listener is set directly as well, so the saved volume applies even when no slider is
  // assigned.
  AudioListener::setVolume(Prefs::getFloat(CommonInfo::VOL, 1.0f));
  if (SceneObject* p = loadingPanel.get()) p->setActive(true);
  UpdateCoins();
  // The time scale is global, so a value left by an earlier scene would carry over into the menu.
  Time::setTimeScale(1);
  markControlType();
  if (SceneObject* m = messagePanel.get()) m->setActive(false);
  invoke([this] { HideLoadingPanel(); }, kLoadingSeconds);
  startRoutine(CrossPromotion());
}

void MainMenuManager::update() {
  if (Input::getKeyDown(Key::C)) {
    // Saturating addition holds a huge balance at the int limit instead of letting it wrap to a
    // negative number: 2147483000 + 1000 stays at 2147483647.
    Prefs::setInt(CommonInfo::COINS, mp::saturatingAdd(Prefs::getInt(CommonInfo::COINS, 0), kCoinKeyAmount));
    UpdateCoins();
  }
  if (Input::getKeyDown(Key::G)) {
    Prefs::setInt(CommonInfo::GEMS, mp::saturatingAdd(Prefs::getInt(CommonInfo::GEMS, 0), kGemKeyAmount));
    UpdateCoins();
  }
}

// Reads the balance once and writes it to the labels that are still alive; a missing key shows 0.
// The reward dispatch also calls this, through instance.
void MainMenuManager::UpdateCoins() {
  std::string coins = std::to_string(Prefs::getInt(CommonInfo::COINS, 0));
  for (auto& t : coinsTexts)
    if (Text* text = t.get()) text->text = coins;
}

// Applies the value at once and stores it under the key awake() reads, so it survives a restart of
// the menu. Nothing is clamped here; the caller sets the range.
void MainMenuManager::SetVol(float value) {
  AudioListener::setVolume(value);
  Prefs::setFloat(CommonInfo::VOL, value);
}

void MainMenuManager::markControlType() { markMobileControl(controlButtons); }
// These four handlers differ only in the control type they pass; they share the button list that
// markControlType() uses for the initial mark.
void MainMenuManager::ArrowButtonClick() { chooseMobileControl(MobileControllerType::TouchScreen, controlButtons); }
void MainMenuManager::GyroButtonClick() { chooseMobileControl(MobileControllerType::Gyro, controlButtons); }
void MainMenuManager::SteeringButtonClick() { chooseMobileControl(MobileControllerType::SteeringWheel, controlButtons); }
void MainMenuManager::JoyStickButtonClick() { chooseMobileControl(MobileControllerType::Joystick, controlButtons); }

// With no ad manager the player gets the message and nothing else happens. With a manager but no
// ad ready, the message appears and the category is still set, but no ad opens.
void MainMenuManager::WatachAdForCoins() {
  AdManager* ads = AdManager::instance.get();
  if (!ads || !ads->IsRewardReady()) flashMessage(*this, messagePanel, kNoAdMessage);
  if (!ads) return;
  // Set before the ad is shown, so the category already says coins by the time a reward can
  // arrive.
  CommonInfo::rewardCategory = RewardCategory::Coins;
  if (ads->IsRewardReady()) ads->ShowRewardedAd();
}

void MainMenuManager::CrossPromotionButtonClick() {
  // The index is 0 even for an empty list, so this check is what prevents a read past the end.
  if (crossPromotions.empty()) return;
  OpenLink(crossPromotions[size_t(currentPromotionIndex)].url);
}

void MainMenuManager::OpenLink(std::string url) { (void)Application::openUrl(url); }
// Both spellings are registered as operations, so removing either would break whatever calls it by
// that name.
void MainMenuManager::OpneLink(std::string url) { OpenLink(std::move(url)); }

void MainMenuManager::Quit() { Application::quit(); }

void MainMenuManager::SetCrossPromotion() {
  if (crossPromotions.empty()) return;
  if (Image* img = crossPromotionImage.get()) img->sprite = crossPromotions[size_t(currentPromotionIndex)].image;
}

void MainMenuManager::HideLoadingPanel() {
  if (SceneObject* p = loadingPanel.get()) p->setActive(false);
}

// Shows entry 0 at once, then advances after each wait. With three entries the order is 0, 1, 2,
// 0, changing at about 2, 4 and 6 seconds. The loop has no exit of its own.
Routine MainMenuManager::CrossPromotion() {
  SetCrossPromotion();
  co_await WaitSeconds(kPromotionSeconds);
  while (true) {
    ++currentPromotionIndex;
    // There is no suspension between the increment and this wrap, so CrossPromotionButtonClick()
    // cannot see an index past the end. An empty list also comes back to 0.
    if (currentPromotionIndex >= int(crossPromotions.size())) currentPromotionIndex = 0;
    SetCrossPromotion();
    co_await WaitSeconds(kPromotionSeconds);
  }
}

// A target that is null or has no RectTransform is ignored, so no routine starts for it.
void MainMenuManager::SnapTo(SceneObject* target) {
  RectTransform* rt = target ? target->getComponent<RectTransform>() : nullptr;
  if (!rt) return;
  startRoutine(Snap(rt));
}

// The target is held as a Ref and resolved only after the wait, because it, the view or the
// content may be destroyed in that half second.
Routine MainMenuManager::Snap(Ref<RectTransform> target) {
  co_await WaitSeconds(0.5);
  // Positions are read just below, so pending layout has to be applied first or the offset would
  // come from stale places.
  Canvas::forceUpdateCanvases();
  ScrollRect* view = scrollRect.get();
  RectTransform* content = contentPanel.get();
  RectTransform* t = target.get();
  if (!view || !content || !t) co_return;
  SceneObject& viewNode = view->object();
  Vec3 a = viewNode.inverseTransformPoint(content->object().position());
  Vec3 cp = content->object().position();
  // Taking y and z from the content leaves only the horizontal distance. If in view space the
  // content is at x = -100 and the target at x = 200, the content's anchored x becomes -300. In a
  // view that is not rotated the y values cancel, so anchored y becomes 0.
  Vec3 b = viewNode.inverseTransformPoint(Vec3(t->object().position().x, cp.y, cp.z));
  content->anchoredPosition = Vec2(a) - Vec2(b);
}

}  // namespace game

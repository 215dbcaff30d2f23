#pragma once
// The bus game's main menu: coin labels, master volume, the loading panel that
// covers the menu while it opens, a cross-promotion picture that changes every
// 2 s and opens its link, the mobile control type of the bus levels, a
// rewarded ad for coins, a scroll list that snaps to a chosen entry, and quit.
//
// Opening (awake): index 0, register as `instance` when none is live, volume
// from "vol" (default 1) onto the slider and the listener, loading panel shown,
// coin labels, time scale 1, the loading panel hidden 1 s later, then the
// cross-promotion routine. Every frame: C adds 1000 coins, G adds 100 gems.
// The control type in use is marked on its button; a coin ad that is not
// ready says so in `messagePanel` for a moment (the operation still does nothing).
// With no cross-promotion entries the picture stays as it is and the button
// opens nothing.

#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"
#include "engine/render/sprite.h"

namespace mp {
class Image;
class RectTransform;
class ScrollRect;
class Slider;
class Text;
}  // namespace mp

namespace game {

struct CrossPromotionInfo {
  mp::AssetRef<mp::Sprite> image;
  std::string url;
  static void describe(mp::RecordFields<CrossPromotionInfo>& f) {
    f.field("image", &CrossPromotionInfo::image).field("url", &CrossPromotionInfo::url);
  }
};

class MainMenuManager : public mp::Behaviour {
 public:
  mp::Ref<mp::ScrollRect> scrollRect;
  mp::Ref<mp::RectTransform> contentPanel;
  mp::Ref<mp::Slider> volSlider;
  mp::Ref<mp::SceneObject> loadingPanel;
  std::vector<mp::Ref<mp::Text>> coinsTexts;
  mp::Ref<mp::Image> crossPromotionImage;
  std::vector<CrossPromotionInfo> crossPromotions;
  int currentPromotionIndex = 0;
  /// The four control-type buttons in the package's order; the one in use is marked.
  std::vector<mp::Ref<mp::SceneObject>> controlButtons;
  /// Where a short note tells the player why nothing happened (no ad ready).
  mp::Ref<mp::SceneObject> messagePanel;

  static inline mp::Ref<MainMenuManager> instance;

  /// Seconds each cross-promotion entry stays; seconds before the loading panel hides.
  static constexpr float kPromotionSeconds = 2;
  static constexpr float kLoadingSeconds = 1;
  /// What the C and G keys add.
  static constexpr int kCoinKeyAmount = 1000;
  static constexpr int kGemKeyAmount = 100;

  void UpdateCoins();
  void SetVol(float value);
  void ArrowButtonClick();
  void GyroButtonClick();
  void SteeringButtonClick();
  void JoyStickButtonClick();
  void WatachAdForCoins();
  void CrossPromotionButtonClick();
  void OpenLink(std::string url);
  void OpneLink(std::string url);
  void SnapTo(mp::SceneObject* target);
  void Quit();

  void SetCrossPromotion();
  void HideLoadingPanel();

  void markControlType();

  void awake() override;
  void update() override;
  static void registerType();

 private:
  mp::Routine CrossPromotion();
  mp::Routine Snap(mp::Ref<mp::RectTransform> target);
};

}  // namespace game

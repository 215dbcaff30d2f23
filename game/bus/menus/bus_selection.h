#pragma once
// The bus garage: browse the catalogue, buy a bus with coins or unlock it with
// rewarded ads, and customise the shown bus (flags, steering wheels, stickers,
// horns), each option unlocked per bus and chosen per bus.
//
// First frame: the index from "currentCar" and CommonInfo::currentBusName =
// that bus's name, Reset, ProcessBus (every model hidden, free buses owned, the
// first option of each kind unlocked for every bus, the option lists and the
// catalogue's bus names published in CommonInfo, the option buttons built). Nothing is shown until the menu
// calls ShowBusInfo. Showing an unlocked bus makes it the current one.
//
// The shown bus's saved option of each kind is marked on its button, and the
// open tab on its tab.
//
// Stored values that index a list fall back instead of reaching past it: a
// "currentCar" outside the catalogue shows the first bus, a saved option
// outside its list counts as the first option (always unlocked).

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "game/bus/menus/bus_info.h"

namespace mp {
class AudioSource;
class Text;
}

namespace game {

class BusSelection : public mp::Behaviour {
 public:
  mp::Ref<mp::SceneObject> watchAdToUnlockButton;
  mp::Ref<mp::Text> watchAdToUnlcokText;
  mp::Ref<mp::SceneObject> buyButton;
  mp::Ref<mp::SceneObject> selectButton;
  mp::Ref<mp::SceneObject> pricePanel;
  mp::Ref<mp::Text> priceText;

  mp::Ref<mp::SceneObject> flagButton, flagButtonParent, flagPanel;
  std::vector<mp::Ref<mp::SceneObject>> flagButtons;
  int flagIndex = 0;
  mp::Ref<mp::SceneObject> steeringButton, steeringButtonParent, steeringPanel;
  std::vector<mp::Ref<mp::SceneObject>> steeringButtons;
  int steeringIndex = 0;
  mp::Ref<mp::SceneObject> stickerButton, stickerButtonParent, stickerPanel;
  std::vector<mp::Ref<mp::SceneObject>> stickerButtons;
  int stickerIndex = 0;
  mp::Ref<mp::SceneObject> hornButton, hornButtonParent, hornPanel;
  std::vector<mp::Ref<mp::SceneObject>> hornButtons;
  int hornIndex = 0;

  std::vector<BusInfo> infos;
  /// When set, the first frame ends by showing the current bus, dressed, as
  /// the main menu's display (ShowCurrentBus).
  bool showCurrentAtStart = false;
  /// The four tabs; the open one is marked.
  mp::Ref<mp::SceneObject> flagTab, steeringTab, stickerTab, hornTab;
  /// Where a short note tells the player why a press did nothing (too few
  /// coins, no ad ready); the operation itself still does nothing.
  mp::Ref<mp::SceneObject> messagePanel;
  /// runtime: the audio source on the garage's own object, which plays a
  /// pressed horn as a preview (locked ones too, as flags preview on the model)
  mp::Ref<mp::AudioSource> hornPreview;

  static inline mp::Ref<BusSelection> instnace;

  // Garage (browsing, buying, ad unlocks).
  void ShowBusInfo();
  void ShowBusInfo(float waitTime);
  void ShowBus();
  void ShowBus(float waitTime);
  void HideBus();
  void HideBus(float waitTime);
  void NextBus();
  void PreviousBus();
  void BuyButtonClick();
  void WatchAdButtonClick();
  void UnlockBusByReward();
  /// Shows the bus "currentCar" names with its saved flag and stickers, and
  /// no other: the player's bus outside the garage. The next ShowBus hides it.
  /// Delayed shows and hides still due are dropped: the garage has been left.
  void ShowCurrentBus();

  // Customisation.
  void FlagButtonClick();
  void SteeringButtonClick();
  void StickerButtonClick();
  void HornButtonClick();
  void FlagButtonClick(mp::SceneObject* btn);
  void SteeringButtonClick(mp::SceneObject* btn);
  void StickerButtonClick(mp::SceneObject* btn);
  void HornButtonClick(mp::SceneObject* btn);
  void RefreshFlags();
  void RefreshSteerings();
  void RefreshStickers();
  void RefreshHorns();
  void Reset();
  void UnlockStickers();
  void UpdateRendrers(const BusInfo& bus, int index, bool isFlag);
  static void UpdateRendrers(const BusInfo& bus);

  /// Index of the bus on show.
  int currentBusIndex() const { return currentBusIndex_; }
  /// The caption the watch-ad button shows for `remaining` ads.
  static std::string watchAdCaption(int remaining);

  void awake() override;
  void start() override;
  static void registerType();

 private:
  void ProcessBus();
  mp::Routine WaitThenShowBus(float waitTime);
  /// The bus on show (the catalogue is never empty once started).
  BusInfo& shown();
  /// Shows exactly this kind's panel and marks its tab.
  void showPanel(mp::SceneObject* panel);
  /// Steps 2 and 3 of an option press: chooses an unlocked option (and marks
  /// it), else asks for an ad, or says that none is ready.
  bool chooseOrAsk(const std::string& optionName, const char* kind, int j, bool logs,
                   const std::vector<mp::Ref<mp::SceneObject>>& buttons);
  /// The option index a pressed button names, or -1 when it names none of `count`.
  static int buttonIndex(mp::SceneObject* btn, size_t count);
  int currentBusIndex_ = 0;
  mp::Ref<mp::SceneObject> displayed_;  ///< the model ShowCurrentBus put on show
};

}  // namespace game

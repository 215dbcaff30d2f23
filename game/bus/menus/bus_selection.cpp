/*
 * Runs the bus garage on top of the preference store: what is owned, unlocked and chosen is read
 * from Prefs and written back there, while the members hold the browsed index and the option last
 * pressed. start picks the current bus and ProcessBus prepares the catalogue and builds one set of
 * option buttons that all buses share, so ShowBusInfo has to refresh locks, marks and materials
 * whenever the shown bus changes. Browsing, buying and bus rewards end in ShowBusInfo. An option
 * press goes through buttonIndex to chooseOrAsk, which saves the choice or starts a rewarded ad;
 * UnlockStickers later unlocks the option that the open panel and its index point to.
 */
#include "game/bus/menus/bus_selection.h"

#include <charconv>

#include <fmt/format.h>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/saturating.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "game/bus/menus/main_menu_manager.h"
#include "game/bus/menus/rotator_zone.h"
#include "game/bus/play/ui_marks.h"
#include "game/shared/ads/ad_manager.h"
#include "game/shared/play/common_info.h"
#include "game/shared/play/pref_keys.h"

namespace game {

using namespace mp;

namespace {

// Stands as the current bus name only while the catalogue is empty; start replaces it as soon as
// there is a bus to name.
constexpr const char* kFirstBusName = "Bus1";

// A handle that resolves to nothing is skipped, so a scene may leave out panels, buttons or models
// without breaking the garage.
void setActive(const Ref<SceneObject>& o, bool on) {
  if (SceneObject* x = o.get()) x->setActive(on);
}

// Option and bus name together form the key, so the same flag can be open on one bus and locked on
// another. A missing key reads as 0. ProcessBus and UnlockStickers store a literal 1, which has to
// agree with kOptionUnlocked.
bool unlocked(const std::string& optionName, const std::string& busName) {
  return Prefs::getInt(keys::optionUnlock(optionName, busName), 0) == keys::kOptionUnlocked;
}

/// A saved option index, or 0 (the first option, always unlocked) when it is outside the list.
int savedChoice(const std::string& busName, const char* kind, size_t count) {
  // With 4 options, a saved 3 is returned as it is, while 4 or -1 gives 0. The sign is tested
  // before the cast, since a negative int would turn into a huge size_t. The stored value is not
  // corrected, and an empty list also gives 0, so callers that index must check for emptiness
  // first.
  int v = Prefs::getInt(keys::optionChoice(busName, kind), 0);
  return v >= 0 && size_t(v) < count ? v : 0;
}

// The lock picture is looked up by the child name "lock"; a button template without such a child
// simply shows no lock.
void setLock(SceneObject* button, bool locked) {
  if (!button) return;
  if (SceneObject* lock = button->find("lock")) lock->setActive(locked);
}

// The four option structs name their options through different members, so the caller passes a
// pointer to the right one and this serves all kinds.
template <class Info>
void refreshLocks(const std::vector<Ref<SceneObject>>& buttons, const std::vector<Info>& options,
                  const std::string& busName, std::string Info::*name, const char* kind) {
  // Stops at the shorter list: the buttons are empty when their template is not set, even though
  // the options are there.
  for (size_t j = 0; j < buttons.size() && j < options.size(); ++j)
    setLock(buttons[j].get(), !unlocked(options[j].*name, busName));
  markChosen(buttons, savedChoice(busName, kind, options.size()));
}

// Also switches each renderer's object on, so a flag or sticker mesh hidden in the scene appears
// as soon as a material is put on it.
void putMaterial(const std::vector<Ref<MeshRenderer>>& renders, const AssetRef<Material>& m) {
  for (auto& r : renders)
    if (MeshRenderer* mr = r.get()) {
      mr->object().setActive(true);
      mr->setSharedMaterial(m.ptr);
    }
}

}  // namespace

// Methods with two overloads are registered twice under one name. The cast picks the form without
// arguments, and the explicit parameter type picks the other; the bare member name would be
// ambiguous. The quoted names are separate from the C++ names, so renaming a member does not
// rename its entry here.
void BusSelection::registerType() {
  using B = BusSelection;
  TypeRegistry::global()
      .add<BusSelection>("BusSelection")
      .field("watchAdToUnlockButton", &B::watchAdToUnlockButton)
      .field("watchAdToUnlcokText", &B::watchAdToUnlcokText)
      .field("buyButton", &B::buyButton)
      .field("selectButton", &B::selectButton)
      .field("pricePanel", &B::pricePanel)
      .field("priceText", &B::priceText)
      .field("flagButton", &B::flagButton)
      .field("flagButtonParent", &B::flagButtonParent)
      .field("flagPanel", &B::flagPanel)
      .runtime("flagButtons", &B::flagButtons)
      .runtime("flagIndex", &B::flagIndex)
      .field("steeringButton", &B::steeringButton)
      .field("steeringButtonParent", &B::steeringButtonParent)
      .field("steeringPanel", &B::steeringPanel)
      .runtime("steeringButtons", &B::steeringButtons)
      .runtime("steeringIndex", &B::steeringIndex)
      .field("stickerButton", &B::stickerButton)
      .field("stickerButtonParent", &B::stickerButtonParent)
      .field("stickerPanel", &B::stickerPanel)
      .runtime("stickerButtons", &B::stickerButtons)
      .runtime("stickerIndex", &B::stickerIndex)
      .field("hornButton", &B::hornButton)
      .field("hornButtonParent", &B::hornButtonParent)
      .field("hornPanel", &B::hornPanel)
      .runtime("hornButtons", &B::hornButtons)
      .runtime("hornIndex", &B::hornIndex)
      .field("infos", &B::infos)
      .runtime("hornPreview", &B::hornPreview)
      .field("showCurrentAtStart", &B::showCurrentAtStart)
      .field("flagTab", &B::flagTab)
      .field("steeringTab", &B::steeringTab)
      .field("stickerTab", &B::stickerTab)
      .field("hornTab", &B::hornTab)
      .field("messagePanel", &B::messagePanel)
      .runtime("currentBusIndex", &B::currentBusIndex_)
      .op("ShowBusInfo", static_cast<void (B::*)()>(&B::ShowBusInfo))
      .op<float>("ShowBusInfo", &B::ShowBusInfo)
      .op("ShowBus", static_cast<void (B::*)()>(&B::ShowBus))
      .op<float>("ShowBus", &B::ShowBus)
      .op("HideBus", static_cast<void (B::*)()>(&B::HideBus))
      .op<float>("HideBus", &B::HideBus)
      .op("NextBus", &B::NextBus)
      .op("PreviousBus", &B::PreviousBus)
      .op("BuyButtonClick", &B::BuyButtonClick)
      .op("WatchAdButtonClick", &B::WatchAdButtonClick)
      .op("UnlockBusByReward", &B::UnlockBusByReward)
      .op("ShowCurrentBus", &B::ShowCurrentBus)
      .op("FlagButtonClick", static_cast<void (B::*)()>(&B::FlagButtonClick))
      .op<SceneObject*>("FlagButtonClick", &B::FlagButtonClick)
      .op("SteeringButtonClick", static_cast<void (B::*)()>(&B::SteeringButtonClick))
      .op<SceneObject*>("SteeringButtonClick", &B::SteeringButtonClick)
      .op("StickerButtonClick", static_cast<void (B::*)()>(&B::StickerButtonClick))
      .op<SceneObject*>("StickerButtonClick", &B::StickerButtonClick)
      .op("HornButtonClick", static_cast<void (B::*)()>(&B::HornButtonClick))
      .op<SceneObject*>("HornButtonClick", &B::HornButtonClick)
      .op("UnlockStickers", &B::UnlockStickers);
}

std::string BusSelection::watchAdCaption(int remaining) { return "Watch Ad (" + std::to_string(remaining) + ")"; }

// The first garage to wake takes the static handle, and a later one leaves it alone while it is
// set.
void BusSelection::awake() {
  if (!instnace) instnace = this;
  hornPreview = getComponent<AudioSource>();
  if (SceneObject* m = messagePanel.get()) m->setActive(false);
}

void BusSelection::start() {
  CommonInfo::currentBusName = kFirstBusName;
  int stored = Prefs::getInt(CommonInfo::CURRENT_CAR, 0);
  // With 5 buses a stored 4 is kept, while 5 or -1 becomes 0. This sets up the range that shown
  // relies on.
  currentBusIndex_ = stored >= 0 && size_t(stored) < infos.size() ? stored : 0;
  if (infos.empty()) {
    Log::warn("BusSelection: the catalogue \"infos\" is empty; the garage shows nothing");
    return;
  }
  // The current bus is the one "currentCar" names, also when the garage is
  // never opened before a level.
  CommonInfo::currentBusName = shown().busName;
  Reset();
  ProcessBus();
  if (showCurrentAtStart) ShowCurrentBus();
}

void BusSelection::ShowCurrentBus() {
  // Back on the main menu, a delayed show or hide still due from the garage's
  // own transitions would put the browsed bus back on the turntable.
  stopAllRoutines();
  // Both calls are needed because the delays use two mechanisms: ShowBusInfo with a wait runs as a
  // routine, while the delayed ShowBus and HideBus are invokes.
  cancelInvokes();
  if (infos.empty()) return;
  // Reads the stored index and not currentBusIndex_, which may rest on a bus the player only
  // browsed and does not own.
  int stored = Prefs::getInt(CommonInfo::CURRENT_CAR, 0);
  const BusInfo& bus = infos[stored >= 0 && size_t(stored) < infos.size() ? size_t(stored) : 0];
  for (const BusInfo& b : infos) setActive(b.busModel, false);
  setActive(bus.busModel, true);
  UpdateRendrers(bus);
  // This model can differ from the one at currentBusIndex_, and HideBus only reaches the latter.
  // With bus 0 stored and bus 2 browsed, the next ShowBus turns on model 2 and uses this handle to
  // turn off model 0.
  displayed_ = bus.busModel;
}

// Does no check of its own: callers return early on an empty catalogue, and start, NextBus and
// PreviousBus keep the index within it.
BusInfo& BusSelection::shown() { return infos[size_t(currentBusIndex_)]; }

// --- catalogue -----------------------------------------------------------------

void BusSelection::ProcessBus() {
  const BusInfo& first = infos.front();
  for (size_t i = 0; i < infos.size(); ++i) {
    BusInfo& bus = infos[i];
    setActive(bus.busModel, false);
    if (bus.price < 1) Prefs::setInt(keys::busOwned(bus.busName), keys::kBusOwned);
    // The first bus is the source of the option lists and the others get copies, replacing
    // whatever the scene gave them. That is why one set of buttons, built from the first bus, has
    // valid indices for every bus.
    if (i > 0) {
      bus.flags = first.flags;
      bus.stickers = first.stickers;
      bus.steerings = first.steerings;
      bus.horns = first.horns;
    }
    // savedChoice falls back to index 0, so the first option of each kind has to be unlocked on
    // each bus. This comes after the copying, so that the name is taken from the shared list.
    if (!bus.flags.empty()) Prefs::setInt(keys::optionUnlock(bus.flags[0].flagName, bus.busName), 1);
    if (!bus.steerings.empty()) Prefs::setInt(keys::optionUnlock(bus.steerings[0].steeringName, bus.busName), 1);
    if (!bus.stickers.empty()) Prefs::setInt(keys::optionUnlock(bus.stickers[0].stickerName, bus.busName), 1);
    if (!bus.horns.empty()) Prefs::setInt(keys::optionUnlock(bus.horns[0].hornName, bus.busName), 1);
  }
  CommonInfo::horns = first.horns;
  CommonInfo::flags = first.flags;
  CommonInfo::steerings = first.steerings;
  CommonInfo::stickers = first.stickers;
  // Starts from an empty list, so a garage started again does not append the names a second time.
  CommonInfo::busNames.emplace();
  for (const BusInfo& b : infos) CommonInfo::busNames->push_back(b.busName);

  const BusInfo& bus = shown();
  Engine& e = engine();
  // One builder for the four kinds: copy the template, name it by index, set
  // its icon, wire its press, show its lock.
  auto build = [&](const Ref<SceneObject>& tmpl, const Ref<SceneObject>& parent, std::vector<Ref<SceneObject>>& out,
                   size_t count, auto&& optionName, auto&& setIcon, void (BusSelection::*handler)(SceneObject*)) {
    out.clear();
    // A missing template leaves this kind with no buttons; the loops over them then do nothing.
    SceneObject* t = tmpl.get();
    if (!t) return;
    for (size_t j = 0; j < count; ++j) {
      SceneObject* copy = e.instantiate(*t, parent.get());
      copy->setActive(true);
      // The name is the button's only link to its option: buttonIndex parses it back, so copy "2"
      // stands for option 2. Renaming the copies would make their presses do nothing.
      copy->setName(std::to_string(j));
      setIcon(copy, j);
      if (auto* b = copy->getComponent<Button>()) {
        // The listener holds handles, not raw pointers, and looks them up at the press. If the
        // garage no longer resolves nothing runs, and a button that does not resolve reaches the
        // handler as null, which buttonIndex turns into -1.
        Ref<BusSelection> self(this);
        Ref<SceneObject> me(copy);
        b->onClick.addListener([self, me, handler] {
          if (BusSelection* s = self.get()) (s->*handler)(me.get());
        });
      }
      setLock(copy, !unlocked(optionName(j), bus.busName));
      out.emplace_back(copy);
    }
  };
  auto rawIcon = [](const auto& options) {
    // Holds the option list by reference, which is fine because build calls it before returning
    // and does not store it.
    return [&options](SceneObject* copy, size_t j) {
      SceneObject* icon = copy->find("icon");
      auto* raw = icon ? icon->getComponent<RawImage>() : nullptr;
      if (raw && options[j].material.ptr) raw->setTexture(options[j].material.ptr->mainTexture());
    };
  };
  build(flagButton, flagButtonParent, flagButtons, first.flags.size(),
        [&](size_t j) { return first.flags[j].flagName; }, rawIcon(first.flags), &BusSelection::FlagButtonClick);
  build(steeringButton, steeringButtonParent, steeringButtons, first.steerings.size(),
        [&](size_t j) { return first.steerings[j].steeringName; },
        [&](SceneObject* copy, size_t j) {
          SceneObject* icon = copy->find("icon");
          if (auto* img = icon ? icon->getComponent<Image>() : nullptr) img->sprite = first.steerings[j].image;
        },
        &BusSelection::SteeringButtonClick);
  build(stickerButton, stickerButtonParent, stickerButtons, first.stickers.size(),
        [&](size_t j) { return first.stickers[j].stickerName; }, rawIcon(first.stickers),
        &BusSelection::StickerButtonClick);
  build(hornButton, hornButtonParent, hornButtons, first.horns.size(),
        [&](size_t j) { return first.horns[j].hornName; }, [](SceneObject*, size_t) {}, &BusSelection::HornButtonClick);
  FlagButtonClick();
}

// --- showing ---------------------------------------------------------------------

void BusSelection::ShowBusInfo() {
  if (infos.empty()) return;
  BusInfo& bus = shown();
  // An owned bus becomes the current one just by being shown. A locked one leaves currentBusName
  // and "currentCar" alone, so browsing past it does not change the bus the player drives.
  if (Prefs::getInt(keys::busOwned(bus.busName), 0) != 0) {
    CommonInfo::currentBusName = bus.busName;
    setActive(watchAdToUnlockButton, false);
    Prefs::setInt(CommonInfo::CURRENT_CAR, currentBusIndex_);
    setActive(buyButton, false);
    setActive(selectButton, true);
    setActive(pricePanel, false);
  } else {
    setActive(buyButton, true);
    setActive(selectButton, false);
    setActive(pricePanel, true);
    if (Text* t = priceText.get()) t->text = std::to_string(bus.price);
    AdManager* ads = AdManager::instance.get();
    if (ads && ads->IsRewardReady()) {
      setActive(watchAdToUnlockButton, true);
      // Until the first rewarded ad is counted, the number comes from the catalogue. Once a count
      // is stored, changing watchAdToUnlock has no effect on this bus for that player.
      int n = Prefs::getInt(keys::remainingAds(bus.busName), bus.watchAdToUnlock);
      if (Text* t = watchAdToUnlcokText.get()) t->text = watchAdCaption(n);
    } else {
      setActive(watchAdToUnlockButton, false);
    }
  }
  // Everything from here on is per bus: the indices are reloaded, the shared buttons get this
  // bus's locks and marks, and the saved materials replace any preview left on the model.
  Reset();
  ShowBus();
  RefreshFlags();
  RefreshHorns();
  RefreshSteerings();
  RefreshStickers();
  UpdateRendrers(bus);
}

void BusSelection::ShowBusInfo(float waitTime) { startRoutine(WaitThenShowBus(waitTime)); }

// The index is read after the wait, so if NextBus runs in the meantime, the bus reached by then is
// shown.
Routine BusSelection::WaitThenShowBus(float waitTime) {
  co_await WaitSeconds(waitTime);
  ShowBusInfo();
}

void BusSelection::ShowBus() {
  if (infos.empty()) return;
  SceneObject* model = shown().busModel.get();
  // Turns off the model left by ShowCurrentBus, unless it is the very one about to be shown.
  if (SceneObject* d = displayed_.get(); d && d != model) d->setActive(false);
  displayed_.reset();
  if (model) model->setActive(true);
  if (RotatorZone* zone = RotatorZone::instance.get()) zone->currentObject = model;
}

void BusSelection::ShowBus(float waitTime) {
  invoke([this] { ShowBus(); }, waitTime);
}

void BusSelection::HideBus() {
  if (infos.empty()) return;
  setActive(shown().busModel, false);
}

void BusSelection::HideBus(float waitTime) {
  invoke([this] { HideBus(); }, waitTime);
}

void BusSelection::NextBus() {
  if (infos.empty()) return;
  // Must come before the index moves, because HideBus acts on the bus the index names. With 3
  // buses, index 2 then wraps to 0.
  HideBus();
  if (++currentBusIndex_ >= int(infos.size())) currentBusIndex_ = 0;
  ShowBusInfo();
}

void BusSelection::PreviousBus() {
  if (infos.empty()) return;
  HideBus();
  // The mirror of NextBus: with 3 buses, index 0 goes to -1 and wraps to 2.
  if (--currentBusIndex_ < 0) currentBusIndex_ = int(infos.size()) - 1;
  ShowBusInfo();
}

void BusSelection::BuyButtonClick() {
  if (infos.empty()) return;
  BusInfo& bus = shown();
  int coins = Prefs::getInt(CommonInfo::COINS, 0);
  // Having exactly the price is enough. With 120 coins and a price of 200, the message asks for 80
  // more and nothing is written.
  if (coins < bus.price) {
    flashMessage(*this, messagePanel, fmt::format("Not enough coins: {} more needed", bus.price - coins));
    return;
  }
  Prefs::setInt(CommonInfo::COINS, Prefs::getInt(CommonInfo::COINS, 0) - bus.price);
  if (MainMenuManager* m = MainMenuManager::instance.get()) m->UpdateCoins();
  Prefs::setInt(keys::busOwned(bus.busName), keys::kBusOwned);
  // The bus now counts as owned, so this takes the owned branch, which hides the price and makes
  // the bus current.
  ShowBusInfo();
}

void BusSelection::WatchAdButtonClick() {
  AdManager* ads = AdManager::instance.get();
  // Asked again at the press, since readiness may have changed after ShowBusInfo put the button on
  // show.
  if (!ads || !ads->IsRewardReady()) {
    flashMessage(*this, messagePanel, kNoAdMessage);
    return;
  }
  CommonInfo::rewardCategory = RewardCategory::UnlockBus;
  ads->ShowRewardedAd();
}

void BusSelection::UnlockBusByReward() {
  if (infos.empty()) return;
  BusInfo& bus = shown();
  // Credits the bus on show when the reward arrives. With watchAdToUnlock at 3, the rewards store
  // 2, 1 and 0, and the third one makes the bus owned. The saturating addition keeps an extreme
  // stored value from overflowing.
  int n = mp::saturatingAdd(Prefs::getInt(keys::remainingAds(bus.busName), bus.watchAdToUnlock), -1);
  Prefs::setInt(keys::remainingAds(bus.busName), n);
  if (n <= 0) Prefs::setInt(keys::busOwned(bus.busName), keys::kBusOwned);
  ShowBusInfo();
}

// --- customisation -------------------------------------------------------------------

void BusSelection::showPanel(SceneObject* panel) {
  const std::pair<Ref<SceneObject>*, Ref<SceneObject>*> kinds[] = {
      {&flagPanel, &flagTab}, {&steeringPanel, &steeringTab}, {&stickerPanel, &stickerTab}, {&hornPanel, &hornTab}};
  for (auto [p, tab] : kinds) {
    SceneObject* o = p->get();
    if (o) o->setActive(o == panel);
    // The test of o matters when panel is null: a kind without a panel would otherwise compare
    // null with null and have its tab marked as open.
    markChosen(tab->get(), o && o == panel);
  }
}

void BusSelection::FlagButtonClick() { showPanel(flagPanel.get()); }
void BusSelection::SteeringButtonClick() { showPanel(steeringPanel.get()); }
void BusSelection::StickerButtonClick() { showPanel(stickerPanel.get()); }
void BusSelection::HornButtonClick() { showPanel(hornPanel.get()); }

// Drops any previewed index in favour of the saved ones and reopens the flag panel. UnlockStickers
// depends on both, so a Reset between an option press and its reward changes what gets unlocked.
void BusSelection::Reset() {
  if (infos.empty()) return;
  const BusInfo& bus = shown();
  flagIndex = savedChoice(bus.busName, CommonInfo::FLAG, bus.flags.size());
  steeringIndex = savedChoice(bus.busName, CommonInfo::STEERING, bus.steerings.size());
  stickerIndex = savedChoice(bus.busName, CommonInfo::STICKER, bus.stickers.size());
  hornIndex = savedChoice(bus.busName, CommonInfo::HORN, bus.horns.size());
  FlagButtonClick();
}

// The whole name must be a number below count. With a count of 5, "3" gives 3, while "7", "3a",
// "-1" and an empty name give -1.
int BusSelection::buttonIndex(SceneObject* btn, size_t count) {
  if (!btn) return -1;
  const std::string& n = btn->name();
  int j = -1;
  auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), j);
  if (ec != std::errc() || p != n.data() + n.size() || j < 0 || size_t(j) >= count) return -1;
  return j;
}

// Returns true only when the option was unlocked and its choice saved. A locked option changes no
// preference here: it starts an ad if one is ready, and otherwise, also without an ad manager,
// shows the message.
bool BusSelection::chooseOrAsk(const std::string& optionName, const char* kind, int j, bool logs,
                               const std::vector<Ref<SceneObject>>& buttons) {
  const std::string& busName = shown().busName;
  if (unlocked(optionName, busName)) {
    if (logs) Log::game("Done");
    Prefs::setInt(keys::optionChoice(busName, kind), j);
    markChosen(buttons, j);
    return true;
  }
  AdManager* ads = AdManager::instance.get();
  if (ads) {
    if (logs) Log::game("watching");
    if (ads->IsRewardReady()) {
      // Written before the ad starts, so the category is in place whenever the reward comes.
      CommonInfo::rewardCategory = RewardCategory::ForStickers;
      ads->ShowRewardedAd();
      return false;
    }
  }
  flashMessage(*this, messagePanel, kNoAdMessage);
  return false;
}

void BusSelection::FlagButtonClick(SceneObject* btn) {
  if (infos.empty()) return;
  BusInfo& bus = shown();
  int j = buttonIndex(btn, bus.flags.size());
  if (j < 0) return;
  chooseOrAsk(bus.flags[size_t(j)].flagName, CommonInfo::FLAG, j, true, flagButtons);
  // Runs for a locked flag too: it previews the material and records the index in flagIndex, where
  // UnlockStickers finds it. The saved choice stays as it was.
  UpdateRendrers(bus, j, true);
}

void BusSelection::StickerButtonClick(SceneObject* btn) {
  if (infos.empty()) return;
  BusInfo& bus = shown();
  int j = buttonIndex(btn, bus.stickers.size());
  if (j < 0) return;
  chooseOrAsk(bus.stickers[size_t(j)].stickerName, CommonInfo::STICKER, j, false, stickerButtons);
  UpdateRendrers(bus, j, false);
}

void BusSelection::SteeringButtonClick(SceneObject* btn) {
  if (infos.empty()) return;
  BusInfo& bus = shown();
  int j = buttonIndex(btn, bus.steerings.size());
  if (j < 0) return;
  chooseOrAsk(bus.steerings[size_t(j)].steeringName, CommonInfo::STEERING, j, false, steeringButtons);
  // Recorded even when the option is locked, because UnlockStickers uses it to know which wheel
  // the ad was for. Steering wheels have no renderers here, so there is no preview.
  steeringIndex = j;
}

void BusSelection::HornButtonClick(SceneObject* btn) {
  if (infos.empty()) return;
  BusInfo& bus = shown();
  int j = buttonIndex(btn, bus.horns.size());
  if (j < 0) return;
  chooseOrAsk(bus.horns[size_t(j)].hornName, CommonInfo::HORN, j, false, hornButtons);
  hornIndex = j;
  AudioSource* s = hornPreview.get();
  // A horn without audio can still be chosen or unlocked; it just plays nothing.
  if (s && bus.horns[size_t(j)].audio) {
    s->clip = bus.horns[size_t(j)].audio;
    s->play();
  }
}

// Anything that is not a flag is a sticker. The index is stored before its range is checked, so a
// bad one leaves the materials alone but stays in the member; UnlockStickers checks it again.
void BusSelection::UpdateRendrers(const BusInfo& bus, int index, bool isFlag) {
  if (isFlag) {
    Log::game("flags");
    flagIndex = index;
    if (index >= 0 && size_t(index) < bus.flags.size()) putMaterial(bus.flagsRenders, bus.flags[size_t(index)].material);
  } else {
    stickerIndex = index;
    if (index >= 0 && size_t(index) < bus.stickers.size())
      putMaterial(bus.stickerRenders, bus.stickers[size_t(index)].material);
  }
}

// Dresses the bus from its saved choices and leaves flagIndex and stickerIndex untouched. The
// emptiness checks are needed because savedChoice returns 0 even for an empty list.
void BusSelection::UpdateRendrers(const BusInfo& bus) {
  if (!bus.flags.empty())
    putMaterial(bus.flagsRenders, bus.flags[size_t(savedChoice(bus.busName, CommonInfo::FLAG, bus.flags.size()))].material);
  if (!bus.stickers.empty())
    putMaterial(bus.stickerRenders,
                bus.stickers[size_t(savedChoice(bus.busName, CommonInfo::STICKER, bus.stickers.size()))].material);
}

void BusSelection::RefreshFlags() {
  if (!infos.empty()) refreshLocks(flagButtons, shown().flags, shown().busName, &FlagInfo::flagName, CommonInfo::FLAG);
}
void BusSelection::RefreshSteerings() {
  if (!infos.empty()) refreshLocks(steeringButtons, shown().steerings, shown().busName, &SteeringInfo::steeringName, CommonInfo::STEERING);
}
void BusSelection::RefreshStickers() {
  if (!infos.empty()) refreshLocks(stickerButtons, shown().stickers, shown().busName, &StickerInfo::stickerName, CommonInfo::STICKER);
}
void BusSelection::RefreshHorns() {
  if (!infos.empty()) refreshLocks(hornButtons, shown().horns, shown().busName, &HornInfo::hornName, CommonInfo::HORN);
}

// Serves all four kinds, not just stickers: the panel active in the hierarchy decides which. Say
// flag 0 is saved and locked flag 2 was pressed: flag 2 is unlocked for this bus and loses its
// lock, but the choice is not saved, so the model goes back to flag 0 until flag 2 is pressed
// again. If no panel is active, nothing is unlocked.
void BusSelection::UnlockStickers() {
  if (infos.empty()) return;
  BusInfo& bus = shown();
  auto activeIn = [](const Ref<SceneObject>& p) { return p && p->activeInHierarchy(); };
  auto in = [](int i, size_t n) { return i >= 0 && size_t(i) < n; };
  if (activeIn(flagPanel)) {
    if (in(flagIndex, bus.flags.size())) Prefs::setInt(keys::optionUnlock(bus.flags[size_t(flagIndex)].flagName, bus.busName), 1);
    RefreshFlags();
    UpdateRendrers(bus);
  } else if (activeIn(steeringPanel)) {
    if (in(steeringIndex, bus.steerings.size()))
      Prefs::setInt(keys::optionUnlock(bus.steerings[size_t(steeringIndex)].steeringName, bus.busName), 1);
    RefreshSteerings();
  } else if (activeIn(stickerPanel)) {
    if (in(stickerIndex, bus.stickers.size()))
      Prefs::setInt(keys::optionUnlock(bus.stickers[size_t(stickerIndex)].stickerName, bus.busName), 1);
    RefreshStickers();
    UpdateRendrers(bus);
  } else if (activeIn(hornPanel) && !bus.horns.empty()) {
    if (in(hornIndex, bus.horns.size()))
      Prefs::setInt(keys::optionUnlock(bus.horns[size_t(hornIndex)].hornName, bus.busName), 1);
    RefreshHorns();
  }
}

}  // namespace game

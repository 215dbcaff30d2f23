// The garage: free and locked buses, browsing, buying, ad unlocks, and the
// customisation of the shown bus.

#include <climits>

#include "game/bus/play/ui_marks.h"
#include "tests/game/bus/menus/menu_fixture.h"
#include "tests/game/shared/ads/fake_ads.h"

namespace game::test {
namespace {

// Drives BusSelection, the garage of buses, through a three-bus catalogue. State lives in two
// shared places the assertions read back: the stored prefs, keyed by bus and option name, and the
// CommonInfo record. A test writes its prefs first, then calls garage(), whose one frame runs
// start-up, and then calls methods or clicks buttons and looks at prefs, active models and
// materials. The ad tests call readyAds() before garage(), ask for an ad, and call rewarded() to
// deliver the reward, so whatever they do in between happens while the ad is playing.
class GarageTest : public MenuFixture {
 protected:
  // Bus1 free, Bus2 one coin, Bus3 a hundred coins or no ad at all.
  BusSelection* garage() {
    // Each entry is name, price, ads needed. Positions count from 0, so a stored currentCar of 2
    // means Bus3.
    BusSelection* g = buildGarage({{"Bus1", 0, 3}, {"Bus2", 1, 3}, {"Bus3", 100, 0}});
    // Start-up runs in this frame, so prefs it should read must be stored before garage() is
    // called.
    frames(1);
    return g;
  }
  /// An ad manager over hand-driven services with a rewarded ad ready.
  AdManager* readyAds() {
    auto* m = engine->createObject("Ads")->addComponent<AdManager>();
    fake.mobile.rewarded->loaded = true;
    frames(1);
    return m;
  }
  /// The service reports the reward of the showing under way.
  void rewarded() {
    // The event is raised through fromServiceThread rather than called directly, so its effect is
    // looked for only after the frame that follows.
    fromServiceThread([&] { fake.mobile.rewarded->OnUserEarnedReward.raise({}); });
    frames(1);
  }
  FakeAds fake;
};

TEST_F(GarageTest, StartsWithTheFreeBusOwnedAndNothingShown) {
  // Index 2 is Bus3, which costs 100 and is not owned. The current name follows the stored index
  // at start-up without asking whether the bus is unlocked.
  mp::Prefs::setInt("currentCar", 2);
  BusSelection* g = garage();
  EXPECT_EQ(mp::Prefs::getInt("Bus1", 0), 1);
  EXPECT_EQ(mp::Prefs::getInt("Bus2", 0), 0) << "a price of 1 is not free";
  EXPECT_EQ(CommonInfo::currentBusName, "Bus3") << "the bus currentCar names, before the garage is opened";
  EXPECT_EQ(CommonInfo::busNames, (std::vector<std::string>{"Bus1", "Bus2", "Bus3"}));
  EXPECT_EQ(g->currentBusIndex(), 2);
  for (auto& b : g->infos) EXPECT_FALSE(b.busModel->activeSelf());
  ASSERT_TRUE(CommonInfo::flags);
  EXPECT_EQ(CommonInfo::flags->size(), 4u);
  EXPECT_EQ(CommonInfo::horns->size(), 2u);
}

TEST_F(GarageTest, TheMenuShowsThePlayersBusDressedAndTheGarageTakesOverTheView) {
  mp::Prefs::setInt("currentCar", 1);
  mp::Prefs::setInt("Bus2", 1);
  // A choice is stored as an index into the option list, under the bus name plus "thisFlag" or
  // "thisSticker". Here that is the third flag and the fourth sticker.
  mp::Prefs::setInt("Bus2thisFlag", 2);
  mp::Prefs::setInt("Bus2thisSticker", 3);
  // garage() is not used here because it runs the first frame itself, and showCurrentAtStart must
  // be set before that frame.
  BusSelection* g = buildGarage({{"Bus1", 0, 3}, {"Bus2", 1, 3}, {"Bus3", 100, 0}});
  g->showCurrentAtStart = true;
  frames(1);
  // One digit per bus in catalogue order, so "010" also proves that the other two models are
  // hidden.
  auto shown = [&] {
    std::string s;
    for (auto& b : g->infos) s += b.busModel->activeSelf() ? '1' : '0';
    return s;
  };
  EXPECT_EQ(shown(), "010");
  EXPECT_EQ(flagOn(g, 1), g->infos[0].flags[2].material.ptr.get());
  EXPECT_EQ(g->infos[1].stickerRenders[0]->sharedMaterial(), g->infos[0].stickers[3].material.ptr.get());
  g->NextBus();  // browsing in the garage
  EXPECT_EQ(shown(), "001") << "the display gives way to the bus on show";
  // Bus3 was only browsed and is locked, so currentCar still holds 1 and ShowCurrentBus brings
  // Bus2 back.
  g->HideBus();
  g->ShowCurrentBus();  // back to the menu
  EXPECT_EQ(shown(), "010");
}

TEST_F(GarageTest, AStoredBusIndexOutsideTheCatalogueShowsTheFirstBus) {
  // With three buses the valid indices are 0 to 2, so 3 is the first value past the end and -1 the
  // first below the start.
  for (int stored : {3, 99, -1}) {
    mp::Prefs::setInt("currentCar", stored);
    BusSelection* g = garage();
    EXPECT_EQ(g->currentBusIndex(), 0) << stored;
    g->ShowBusInfo();
    // The fallback of -5 tells a stored 0 from a key that was never written.
    EXPECT_EQ(mp::Prefs::getInt("currentCar", -5), 0) << "showing the free bus stores a valid index";
    // Each pass needs a garage that starts afresh from its own stored index, so the old one is
    // destroyed and the run state reset before the next value.
    engine->destroy(&g->object());
    frames(1);
    resetRunState();
  }
}

TEST_F(GarageTest, BrowsingWrapsBothWaysAndOnlyUnlockedBusesBecomeCurrent) {
  BusSelection* g = garage();
  g->ShowBusInfo();
  EXPECT_TRUE(g->infos[0].busModel->activeSelf());
  EXPECT_TRUE(g->selectButton->activeSelf());
  EXPECT_FALSE(g->buyButton->activeSelf());
  g->PreviousBus();
  EXPECT_EQ(g->currentBusIndex(), 2) << "back from the first shows the last";
  EXPECT_FALSE(g->infos[0].busModel->activeSelf());
  EXPECT_TRUE(g->infos[2].busModel->activeSelf());
  EXPECT_TRUE(g->buyButton->activeSelf());
  EXPECT_TRUE(g->pricePanel->activeSelf());
  EXPECT_EQ(g->priceText->text, "100");
  EXPECT_FALSE(g->watchAdToUnlockButton->activeSelf()) << "no ad layer: no watch-ad button";
  // ShowBusInfo stored 0 for the free Bus1. Stepping back to Bus3 moves the garage's own index to
  // 2 but must not write it to currentCar.
  EXPECT_EQ(mp::Prefs::getInt("currentCar", -1), 0) << "a locked bus leaves the current one";
  EXPECT_EQ(CommonInfo::currentBusName, "Bus1");
  g->NextBus();
  EXPECT_EQ(g->currentBusIndex(), 0) << "on from the last shows the first";
}

TEST_F(GarageTest, TheDelayedOverloadsRunLaterAndReadTheBusWhenTheyRun) {
  BusSelection* g = garage();
  const mp::TypeInfo& t = mp::typeOf<BusSelection>();
  // Operations are called by name here, and the argument picks the overload: a float gives the
  // delayed one, an empty Arg the immediate one.
  ASSERT_TRUE(t.call(*g, "ShowBusInfo", mp::Arg(0.5f)));
  // Frames are a sixtieth of a second, so 20 of them end at about 0.33 s, before the 0.5 s delay
  // is up, and the 15 after them end at about 0.58 s, past it.
  frames(20);
  EXPECT_FALSE(g->infos[0].busModel->activeSelf()) << "not yet";
  frames(15);
  EXPECT_TRUE(g->infos[0].busModel->activeSelf()) << "ShowBusInfo(0.5) ran once, half a second later";
  ASSERT_TRUE(t.call(*g, "HideBus", mp::Arg(0.25f)));
  frames(20);
  EXPECT_FALSE(g->infos[0].busModel->activeSelf());
  // The delay of 0.25 s is 15 frames. NextBus moves the index to Bus2 at once and HideBus clears
  // the view, so only the delayed show can make a model visible within the 20 frames, and it must
  // be Bus2, not the Bus1 that was current when the call was made.
  ASSERT_TRUE(t.call(*g, "ShowBus", mp::Arg(0.25f)));
  ASSERT_TRUE(t.call(*g, "NextBus", mp::Arg{}));  // the index moves before the timed call runs
  ASSERT_TRUE(t.call(*g, "HideBus", mp::Arg{}));
  frames(20);
  EXPECT_TRUE(g->infos[1].busModel->activeSelf()) << "the delayed show reads the index when it runs";
  EXPECT_FALSE(g->infos[0].busModel->activeSelf());
}

// The garage opened on a locked bus and left at once: the delayed show of its
// opening, and a delayed show from its select flow, must not put the locked bus
// on the main menu's turntable in place of the player's.
TEST_F(GarageTest, LeavingTheGarageDropsItsDelayedShowsAndHides) {
  BusSelection* g = garage();
  const mp::TypeInfo& t = mp::typeOf<BusSelection>();
  g->NextBus();
  g->NextBus();  // Bus3, locked
  g->HideBus();
  g->ShowCurrentBus();
  struct Case {
    const char* what;
    const char* op;
  } cases[] = {{"the opening's ShowBusInfo(0.3)", "ShowBusInfo"}, {"a ShowBus(0.3)", "ShowBus"}, {"a HideBus(0.3)", "HideBus"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The delay of 0.3 s is 18 frames. ShowCurrentBus comes after 6, and 30 more take the total to
    // 36, so a call that had not been dropped would have run by then. A surviving HideBus would
    // fail the first check by blanking the player's bus, a surviving show of Bus3 the second.
    ASSERT_TRUE(t.call(*g, c.op, mp::Arg(0.3f)));
    frames(6);
    g->ShowCurrentBus();  // back, before the delay is up
    frames(30);
    EXPECT_TRUE(g->infos[0].busModel->activeSelf()) << "the player's bus stays on show";
    EXPECT_FALSE(g->infos[2].busModel->activeSelf());
  }
}

TEST_F(GarageTest, BuyingNeedsTheWholePriceAndLeavesTheRest) {
  BusSelection* g = garage();
  g->NextBus();  // Bus2, price 1
  // Both sides of the price are tried: 0 coins against a price of 1 is refused, and 1 coin,
  // exactly the price, is accepted.
  mp::Prefs::setInt("coins", 0);
  g->BuyButtonClick();
  EXPECT_EQ(mp::Prefs::getInt("Bus2", 0), 0) << "one coin short changes nothing";
  EXPECT_EQ(coins(), 0);
  mp::Prefs::setInt("coins", 1);
  g->BuyButtonClick();
  EXPECT_EQ(mp::Prefs::getInt("Bus2", 0), 1);
  EXPECT_EQ(coins(), 0) << "exactly the price leaves 0";
  // Buying also makes the bus current: its index and name are stored without a further press of
  // the select button.
  EXPECT_EQ(mp::Prefs::getInt("currentCar", -1), 1);
  EXPECT_EQ(CommonInfo::currentBusName, "Bus2");
  EXPECT_TRUE(g->selectButton->activeSelf());
}

TEST_F(GarageTest, AdsCountDownAndTheLastOneUnlocksForTheBusOnShow) {
  // Without an ad manager the watch button stays hidden even on a locked bus, so the ads have to
  // be there before Bus2 is shown.
  readyAds();
  BusSelection* g = garage();
  g->NextBus();  // Bus2: 3 ads
  EXPECT_TRUE(g->watchAdToUnlockButton->activeSelf());
  // The caption is read before the first ad and after the first two rewards, giving 3, 2 and 1.
  // The third reward takes the count to 0 and unlocks the bus, so there is no fourth caption to
  // collect.
  std::vector<std::string> captions{g->watchAdToUnlcokText->text};
  for (int i = 0; i < 3; ++i) {
    g->WatchAdButtonClick();
    EXPECT_EQ(CommonInfo::rewardCategory, RewardCategory::UnlockBus);
    rewarded();
    if (i < 2) captions.push_back(g->watchAdToUnlcokText->text);
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"Watch Ad (3)", "Watch Ad (2)", "Watch Ad (1)"}));
  EXPECT_EQ(mp::Prefs::getInt("Bus2", 0), 1);
  // The count left is kept under the bus name plus this exact suffix. The fallback of 9 shows that
  // the 0 was really written.
  EXPECT_EQ(mp::Prefs::getInt("Bus2watchAdToUnlcok", 9), 0);

  // No ads needed: the first reward unlocks and stores -1.
  g->NextBus();  // Bus3
  // Bus3 starts at 0 ads, and the reward still takes one off: 0 becomes -1, which is not above
  // zero, so the bus unlocks.
  g->WatchAdButtonClick();
  rewarded();
  EXPECT_EQ(mp::Prefs::getInt("Bus3", 0), 1);
  EXPECT_EQ(mp::Prefs::getInt("Bus3watchAdToUnlcok", 9), -1);
}

TEST_F(GarageTest, AStoredAdCountAtTheBottomUnlocksWithoutWrapping) {
  readyAds();
  mp::Prefs::setInt("Bus2watchAdToUnlcok", INT_MIN);  // one less wrapped to INT_MAX ads still to watch
  BusSelection* g = garage();
  g->NextBus();  // Bus2
  g->WatchAdButtonClick();
  rewarded();
  // The count stays at INT_MIN instead of being lowered once more. It is below zero already, so
  // this one reward is enough to unlock Bus2.
  EXPECT_EQ(mp::Prefs::getInt("Bus2watchAdToUnlcok", 9), INT_MIN);
  EXPECT_EQ(mp::Prefs::getInt("Bus2", 0), 1);
}

TEST_F(GarageTest, ALateRewardCountsForTheBusShownWhenItArrives) {
  readyAds();
  BusSelection* g = garage();
  g->NextBus();  // Bus2
  g->WatchAdButtonClick();
  // The reward carries no bus of its own: it goes to whichever index is current when it arrives.
  // Bus2's count is never written, so the fallback of 9 comes back.
  g->NextBus();  // the player browses on to Bus3 while the ad plays
  rewarded();
  EXPECT_EQ(mp::Prefs::getInt("Bus2watchAdToUnlcok", 9), 9) << "Bus2 untouched";
  EXPECT_EQ(mp::Prefs::getInt("Bus3", 0), 1) << "Bus3 (no ads needed) got it";
}

TEST_F(GarageTest, AGarageRewardAfterTheGarageClosedGrantsNothing) {
  AdManager* ads = readyAds();
  BusSelection* g = garage();
  g->NextBus();
  g->WatchAdButtonClick();
  // The garage goes away between the request and its reward. The reward must still be consumed,
  // with the category back at Nothing, so that it cannot be granted to a garage opened later.
  engine->destroy(&g->object());
  frames(1);
  rewarded();
  EXPECT_EQ(mp::Prefs::getInt("Bus2watchAdToUnlcok", 9), 9);
  EXPECT_EQ(CommonInfo::rewardCategory, RewardCategory::Nothing);
  EXPECT_EQ(count("Give reward"), 1);
  (void)ads;
}

// --- customisation -------------------------------------------------------------

TEST_F(GarageTest, FirstOptionsAreUnlockedForEveryBusAndTheirLocksHidden) {
  BusSelection* g = garage();
  // An option's key is its name followed by the bus name, such as "RedBus1". The four names are
  // the first flag, steering wheel, sticker and horn, so twelve keys are checked.
  for (auto& b : g->infos)
    for (const char* n : {"Red", "Classic", "Flames", "City"}) EXPECT_EQ(mp::Prefs::getInt(std::string(n) + b.busName, 0), 1) << n << b.busName;
  ASSERT_EQ(g->flagButtons.size(), 4u);
  ASSERT_EQ(g->steeringButtons.size(), 3u);
  ASSERT_EQ(g->stickerButtons.size(), 4u);
  ASSERT_EQ(g->hornButtons.size(), 2u);
  EXPECT_FALSE(locked(g->flagButtons[0]));
  EXPECT_TRUE(locked(g->flagButtons[1]));
  EXPECT_EQ(g->flagButtons[2]->name(), "2");
  EXPECT_TRUE(g->flagPanel->activeSelf());
  EXPECT_FALSE(g->stickerPanel->activeSelf());
  auto* icon = g->flagButtons[1]->find("icon")->getComponent<mp::RawImage>();
  EXPECT_EQ(icon->texture.ptr, g->infos[0].flags[1].material.ptr->mainTexture()) << "the icon is the flag's texture";
}

TEST_F(GarageTest, UnlocksAndChoicesAreKeptPerBus) {
  // Stars is the sticker at index 2, unlocked here for Bus1 alone.
  mp::Prefs::setInt("StarsBus1", 1);
  BusSelection* g = garage();
  g->ShowBusInfo();
  g->StickerButtonClick();
  click(g->stickerButtons[2]);
  EXPECT_EQ(mp::Prefs::getInt("Bus1thisSticker", 0), 2);
  EXPECT_EQ(g->infos[0].stickerRenders[0]->sharedMaterial(), g->infos[0].stickers[2].material.ptr.get())
      << "shown on the model at once";
  // Bus2 itself is unlocked, so the lock found on its sticker comes from the missing "StarsBus2"
  // key and not from the bus being locked.
  mp::Prefs::setInt("Bus2", 1);
  g->NextBus();
  EXPECT_TRUE(locked(g->stickerButtons[2])) << "the same sticker is locked on another bus";
  g->StickerButtonClick();
  click(g->stickerButtons[2]);
  EXPECT_EQ(mp::Prefs::getInt("Bus2thisSticker", 0), 0);
}

TEST_F(GarageTest, APressedHornPlaysAsAPreviewLockedOrNotAndOnlyAnUnlockedOneIsChosen) {
  BusSelection* g = garage();
  g->ShowBusInfo();
  g->HornButtonClick();
  mp::AudioSource* preview = g->hornPreview.get();
  ASSERT_NE(preview, nullptr);
  // Opening the horn tab must be silent; sound starts only with a press on a horn.
  EXPECT_FALSE(preview->isPlaying());
  click(g->hornButtons[1]);  // locked, no ad layer
  EXPECT_TRUE(preview->isPlaying());
  EXPECT_EQ(preview->clip.ptr, g->infos[0].horns[1].audio.ptr);
  EXPECT_EQ(mp::Prefs::getInt("Bus1thisHorn", -1), -1) << "a locked horn is heard, not chosen";
  click(g->hornButtons[0]);
  EXPECT_EQ(preview->clip.ptr, g->infos[0].horns[0].audio.ptr);
  EXPECT_EQ(mp::Prefs::getInt("Bus1thisHorn", -1), 0);
}

TEST_F(GarageTest, TheSavedOptionsAndTheOpenTabAreMarkedAndAFailedPressSaysWhy) {
  mp::Prefs::setInt("StarsBus1", 1);
  mp::Prefs::setInt("Bus1thisSticker", 2);
  BusSelection* g = garage();
  for (auto* tab : {&g->flagTab, &g->steeringTab, &g->stickerTab, &g->hornTab}) {
    *tab = widget("Tab");
    // The marks start hidden and are wired before ShowBusInfo, so any mark seen afterwards was set
    // by the garage.
    widget("chosen", tab->get())->setActive(false);
  }
  g->messagePanel = widget("Message");
  textWidget("Text", g->messagePanel.get());
  g->messagePanel->setActive(false);
  g->ShowBusInfo();
  // One character per button, '*' for a marked one, so a comparison proves both that the right
  // option is marked and that no other is.
  auto marks = [](const std::vector<mp::Ref<mp::SceneObject>>& buttons) {
    std::string m;
    for (auto& b : buttons) m += markedChosen(b.get()) ? '*' : '.';
    return m;
  };
  EXPECT_EQ(marks(g->flagButtons), "*...");
  EXPECT_EQ(marks(g->stickerButtons), "..*.") << "the saved sticker, not the first";
  EXPECT_TRUE(markedChosen(g->flagTab.get()));
  g->StickerButtonClick();
  EXPECT_FALSE(markedChosen(g->flagTab.get()));
  EXPECT_TRUE(markedChosen(g->stickerTab.get()));
  click(g->stickerButtons[0]);
  EXPECT_EQ(marks(g->stickerButtons), "*...");
  click(g->stickerButtons[1]);  // locked, no ad layer: the mark stays on the saved one
  EXPECT_EQ(marks(g->stickerButtons), "*...");
  // A hidden panel reads as an empty string whatever text it still holds, so "" means that no note
  // is on show.
  auto message = [&] { return g->messagePanel->activeSelf() ? g->messagePanel->find("Text")->getComponent<mp::Text>()->text : ""; };
  EXPECT_EQ(message(), kNoAdMessage);

  // With 0 coins against a price of 1 the shortfall is 1, the number the note must give.
  mp::Prefs::setInt("coins", 0);
  g->NextBus();  // Bus2, one coin
  EXPECT_EQ(marks(g->stickerButtons), "*...") << "Bus2's own saved sticker";
  g->BuyButtonClick();
  EXPECT_EQ(message(), "Not enough coins: 1 more needed");
  EXPECT_EQ(mp::Prefs::getInt("Bus2", 0), 0) << "the purchase still does nothing";
  // The extra tenth of a second takes the clock just past the time the note stays up.
  seconds(kMessageSeconds + 0.1);
  EXPECT_EQ(message(), "") << "the note goes away";
}

TEST_F(GarageTest, ALockedFlagPreviewsAndTheSavedOneReturns) {
  BusSelection* g = garage();
  g->ShowBusInfo();
  // A press on a locked flag changes the model's material but writes no pref, which is why showing
  // the bus again, after browsing away and back, dresses it in saved flag 0.
  click(g->flagButtons[3]);
  EXPECT_EQ(flagOn(g, 0), g->infos[0].flags[3].material.ptr.get()) << "previewed";
  EXPECT_EQ(mp::Prefs::getInt("Bus1thisFlag", 0), 0) << "not saved";
  EXPECT_EQ(count("flags"), 1);
  g->NextBus();
  g->PreviousBus();
  EXPECT_EQ(flagOn(g, 0), g->infos[0].flags[0].material.ptr.get()) << "the saved flag is back";
}

TEST_F(GarageTest, ChoosingAFlagShowsItsRendererWhenItWasHidden) {
  BusSelection* g = garage();
  g->ShowBusInfo();
  mp::SceneObject& flag = g->infos[0].flagsRenders[0]->object();
  flag.setActive(false);
  // Flag 1 is still locked, so even a preview has to switch the hidden renderer's object on, or
  // the player would see no change.
  click(g->flagButtons[1]);
  EXPECT_TRUE(flag.activeSelf());
  EXPECT_EQ(flagOn(g, 0), g->infos[0].flags[1].material.ptr.get());
}

TEST_F(GarageTest, ARewardGoesToThePanelShownWhenItArrives) {
  readyAds();
  BusSelection* g = garage();
  g->ShowBusInfo();
  g->SteeringButtonClick();
  click(g->steeringButtons[2]);
  // The steering press sets the same ForStickers category that serves the other options, so the
  // category cannot say which kind was asked for. The panel on show when the reward arrives
  // decides.
  EXPECT_EQ(CommonInfo::rewardCategory, RewardCategory::ForStickers);
  g->StickerButtonClick();  // switched tabs while the ad plays
  // This press moves the sticker index to 1, so the reward writes "StripesBus1", although the
  // first ad was asked for from the steering tab.
  click(g->stickerButtons[1]);  // locked too: the sticker index moves, another ad is asked for
  rewarded();
  EXPECT_EQ(mp::Prefs::getInt("StripesBus1", 0), 1) << "the sticker panel was shown";
  EXPECT_EQ(mp::Prefs::getInt("RallyBus1", 0), 0);
  EXPECT_FALSE(locked(g->stickerButtons[1]));
  EXPECT_EQ(mp::Prefs::getInt("Bus1thisSticker", 0), 0) << "unlocking does not choose";

  // The same steering press again, this time without switching tabs: now the wheel gets the
  // reward.
  g->SteeringButtonClick();
  click(g->steeringButtons[2]);
  rewarded();
  EXPECT_EQ(mp::Prefs::getInt("RallyBus1", 0), 1);
  EXPECT_FALSE(locked(g->steeringButtons[2]));
  EXPECT_EQ(mp::Prefs::getInt("Bus1thisSteering", 0), 0) << "the saved steering wheel stays";
  EXPECT_EQ(count("watching"), 0) << "only flags log";
}

TEST_F(GarageTest, AFlagUnlockedByARewardLeavesTheSavedFlagOnTheModel) {
  readyAds();
  BusSelection* g = garage();
  g->ShowBusInfo();
  click(g->flagButtons[2]);
  EXPECT_EQ(count("watching"), 1);
  rewarded();
  EXPECT_EQ(mp::Prefs::getInt("GreenBus1", 0), 1);
  EXPECT_EQ(flagOn(g, 0), g->infos[0].flags[0].material.ptr.get());
  // The first press could only preview and ask for an ad. With "GreenBus1" unlocked, the same
  // press now saves index 2.
  click(g->flagButtons[2]);
  EXPECT_EQ(count("Done"), 1);
  EXPECT_EQ(mp::Prefs::getInt("Bus1thisFlag", 0), 2);
}

TEST_F(GarageTest, SameNamedOptionsOfTwoKindsUnlockTogether) {
  readyAds();
  // The lists are flags, steering wheels, stickers and horns, in that order. "Gold" is in the
  // first two and the horn list is empty.
  BusSelection* g = buildGarage({{"Bus1", 0, 1}}, {"Red", "Gold"}, {"Classic", "Gold"}, {"Flames"}, {});
  frames(1);
  g->ShowBusInfo();
  click(g->flagButtons[1]);
  rewarded();
  // The reward was for a flag, so the wheel buttons are refreshed to read the shared "GoldBus1"
  // key again.
  g->RefreshSteerings();
  EXPECT_FALSE(locked(g->steeringButtons[1])) << "\"Gold\" is one key for flags and wheels";
  EXPECT_TRUE(g->hornButtons.empty());
  // A reward while the horn panel shows and there are no horns unlocks nothing.
  g->HornButtonClick();
  // There is no horn button to press, so the category is set and the ad shown by hand. The reward
  // must use up the category without reaching into the empty list.
  CommonInfo::rewardCategory = RewardCategory::ForStickers;
  AdManager::instance->ShowRewardedAd();
  rewarded();
  EXPECT_EQ(CommonInfo::rewardCategory, RewardCategory::Nothing);
}

TEST_F(GarageTest, ShowingAnotherBusReturnsToTheFlagTabAndASavedChoiceOutsideTheListFallsBack) {
  // There are four flags, so 17 is outside the list and index 0 is used in its place.
  mp::Prefs::setInt("Bus1thisFlag", 17);
  BusSelection* g = garage();
  g->ShowBusInfo();
  EXPECT_EQ(g->flagIndex, 0);
  EXPECT_EQ(flagOn(g, 0), g->infos[0].flags[0].material.ptr.get());
  g->HornButtonClick();
  EXPECT_TRUE(g->hornPanel->activeSelf());
  g->NextBus();
  EXPECT_TRUE(g->flagPanel->activeSelf());
  EXPECT_FALSE(g->hornPanel->activeSelf());
}

TEST_F(GarageTest, TheDragZoneTurnsTheShownBusAndStopsTheTurntable) {
  BusSelection* g = garage();
  mp::SceneObject* zoneObject = widget("RotatorZone");
  zoneObject->getComponent<mp::RectTransform>()->sizeDelta = {400, 300};
  zoneObject->addComponent<mp::Image>();
  auto* zone = zoneObject->addComponent<RotatorZone>();
  widget("Second Zone")->addComponent<RotatorZone>();
  EXPECT_EQ(RotatorZone::instance.get(), zone) << "a second zone does not replace the first";
  mp::SceneObject* table = engine->createObject("Turntable");
  table->addComponent<Rotator>()->speed = 30;
  // Showing a bus hands its model to the zone, so the zone has to exist before this call.
  g->ShowBusInfo();
  ASSERT_EQ(zone->currentObject.get(), g->infos[0].busModel.get());
  frames(1);
  float before = table->localEulerAngles().y;
  frames(30);
  EXPECT_NEAR(table->localEulerAngles().y - before, 15, 0.5f) << "30 degrees a second";

  mp::Rect r;
  ASSERT_TRUE(mp::screenRectOf(*zoneObject, r));
  mp::Vec2 c = r.center();
  // A finger, as the app hands it to both the input state and the interface.
  auto finger = [&](int kind, mp::Vec2 p) {
    if (kind == 2) {
      input.state().pointerMove(5, p);
      ui.pointerMove(5, p);
    } else {
      input.state().pointerEvent(5, p, kind == 1);
      ui.pointer(5, p, kind == 1);
    }
    frames(1);
  };
  finger(1, c);
  EXPECT_TRUE(zone->PointerDown);
  // Read after the frame of the press, when the turntable has already stopped, so the angle can be
  // compared exactly after the move.
  float held = table->localEulerAngles().y;
  finger(2, c + mp::Vec2(60, 0));
  // An angle of -50 may be reported as 310, so the check folds it into the range -180 to 180
  // before comparing.
  float turned = g->infos[0].busModel->eulerAngles().y;
  EXPECT_EQ(table->localEulerAngles().y, held) << "the turntable waits while the zone is held";
  // 60 px -> Mouse X 6 -> -(6 x 500 / 60) = -50 degrees.
  EXPECT_NEAR(std::remainder(turned, 360.0f), -50, 0.5f);
  finger(0, c + mp::Vec2(60, 0));
  EXPECT_FALSE(zone->PointerDown);
}

}  // namespace
}  // namespace game::test

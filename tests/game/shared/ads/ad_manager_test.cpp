// The ad manager with hand-driven services: which ad is shown, what a reward
// grants, notifications from a service thread, and failed loads.

#include "game/shared/ads/ad_manager.h"

#include "engine/core/scene_object.h"
#include "engine/prefs/prefs.h"
#include "game/shared/ads/reward_receivers.h"
#include "tests/game/shared/ads/fake_ads.h"
#include "tests/game/shared/ads/game_fixture.h"

namespace game::test {
namespace {

using mp::ads::ShowResult;

// Drives an AdManager against fake ad services and checks which ad it shows, what a reward grants
// and when it loads again. The fakes raise their notifications on a separate thread that is joined
// before the test goes on, and the manager acts on them in a later engine frame, so tests run
// frames between raising and checking. The reward callbacks are static hooks that the fixture
// points at its own counters.
class AdManagerTest : public GameFixture {
 protected:
  AdManagerTest() {
    AdManager::registerType();
    RewardReceivers::updateCoins = [this] { ++coinLabelRefreshes; };
    RewardReceivers::unlockBus = [this] { ++busSteps; };
    RewardReceivers::unlockStickers = [this] { ++stickerUnlocks; };
  }
  // The callbacks capture this fixture but live in static fields, so they must be cleared before
  // the fixture goes; otherwise a later call would reach a destroyed object.
  ~AdManagerTest() override { RewardReceivers::updateCoins = RewardReceivers::unlockBus = RewardReceivers::unlockStickers = nullptr; }

  // The frame after adding the component lets its set-up run, so callers can already count the
  // first load requests.
  AdManager* manager(const char* name = "Ads") {
    auto* m = engine->createObject(name)->addComponent<AdManager>();
    frames(1);
    return m;
  }
  // Only raises the notification; the caller has to run a frame before expecting a grant.
  void earned() {
    fromServiceThread([&] { fake.mobile.rewarded->OnUserEarnedReward.raise({}); });
  }

  // Its constructor installs the fake services, and members are built before the constructor body,
  // so they are in place before any manager exists.
  FakeAds fake;
  int coinLabelRefreshes = 0, busSteps = 0, stickerUnlocks = 0;
};

TEST_F(AdManagerTest, ACoinRewardPaysExactlyOnceForOneShowingEvenWhenReportedTwice) {
  AdManager* m = manager();
  fake.mobile.rewarded->loaded = true;
  mp::Prefs::setInt("coins", 250);
  CommonInfo::rewardCategory = RewardCategory::Coins;
  ASSERT_TRUE(m->IsRewardReady());
  m->ShowRewardedAd();
  EXPECT_EQ(fake.mobile.rewarded->shows, 1);
  earned();
  EXPECT_EQ(coins(), 250) << "nothing happens on the service thread itself";
  // Both reports are waiting before a single frame runs. The first pays 1000, taking 250 to 1250,
  // and the category ends at Nothing, so the second finds nothing to grant.
  earned();
  frames(1);
  EXPECT_EQ(coins(), 1250);
  EXPECT_EQ(coinLabelRefreshes, 1);
  EXPECT_EQ(CommonInfo::rewardCategory, RewardCategory::Nothing);
  EXPECT_EQ(count("Give reward"), 2) << "the repeat is logged and grants nothing";
}

TEST_F(AdManagerTest, ShowsTheSecondServiceFirstButOnlyTheFirstCountsAsReady) {
  AdManager* m = manager();
  fake.second.ready = true;
  EXPECT_FALSE(m->IsRewardReady()) << "the second service's readiness is not part of it";
  fake.mobile.rewarded->loaded = true;
  ASSERT_TRUE(m->IsRewardReady());
  m->ShowRewardedAd();
  EXPECT_EQ(fake.second.shown, (std::vector<std::string>{"rewardedVideo"}));
  EXPECT_EQ(fake.mobile.rewarded->shows, 0);
}

TEST_F(AdManagerTest, SecondServiceOutcomesGrantOnlyAFinishedRewardedVideo) {
  struct Case {
    const char* placement;
    ShowResult result;
    int grants;
  };
  const Case cases[] = {
      {"rewardedVideo", ShowResult::Skipped, 0},
      {"rewardedVideo", ShowResult::Failed, 0},
      {"RewardedVideo", ShowResult::Finished, 0},  // compared case-sensitively
      {"interstitial", ShowResult::Finished, 0},
      {"rewardedVideo", ShowResult::Finished, 1},
  };
  AdManager* m = manager();
  fake.second.ready = true;
  for (const Case& c : cases) {
    busSteps = 0;
    // Set again for each case, because a grant leaves the category at Nothing. With UnlockBus in
    // place, a busSteps of 0 means that the outcome was refused, not that there was no reward to
    // give.
    CommonInfo::rewardCategory = RewardCategory::UnlockBus;
    m->ShowRewardedAd();
    fake.second.finish(c.placement, c.result);
    frames(1);
    EXPECT_EQ(busSteps, c.grants) << c.placement << " " << mp::ads::showResultName(c.result);
    EXPECT_EQ(CommonInfo::rewardCategory, c.grants ? RewardCategory::Nothing : RewardCategory::UnlockBus)
        << "a show without a grant leaves the category set";
  }
}

TEST_F(AdManagerTest, NoAdReadyShowsNothingAndKeepsTheCategory) {
  AdManager* m = manager();
  // A real category is set so that the stray report would unlock stickers if it were honoured.
  // Both fakes start with nothing loaded or ready, so no showing has begun.
  CommonInfo::rewardCategory = RewardCategory::ForStickers;
  m->ShowRewardedAd();
  earned();  // a stray report with no showing
  frames(1);
  EXPECT_EQ(fake.mobile.rewarded->shows, 0);
  EXPECT_EQ(stickerUnlocks, 0);
}

TEST_F(AdManagerTest, TheInterstitialServesOnceLoadedAndIsRequestedAgainAsItShows) {
  AdManager* m = manager();
  ASSERT_EQ(fake.mobile.interstitialLoads.size(), 1u) << "one request at set-up";
  fromServiceThread([&] { fake.mobile.interstitialLoads[0](nullptr, std::string("no fill")); });
  frames(1);
  EXPECT_FALSE(m->IsRewardReady()) << "a failed first request leaves the rewarded ad alone";
  EXPECT_EQ(fake.mobile.interstitialLoads.size(), 1u) << "and is not retried";

  // A later success (from a request made elsewhere) turns the flag on for good.
  auto ad = std::make_shared<FakeInterstitial>();
  // Delivers the same loaded ad twice through the first request's callback, so that the handler
  // count below would reach 2 if each delivery attached its own.
  for (int i = 0; i < 2; ++i) {
    fromServiceThread([&] { fake.mobile.interstitialLoads[0](ad, std::nullopt); });
    frames(1);
  }
  EXPECT_TRUE(m->IsRewardReady());
  EXPECT_EQ(ad->OnAdDidDismissFullScreenContent.handlerCount(), 1u) << "handlers attached exactly once";
  fake.mobile.rewarded->loaded = true;
  CommonInfo::rewardCategory = RewardCategory::ForStickers;
  m->ShowRewardedAd();
  EXPECT_EQ(ad->shows, 1);
  EXPECT_EQ(fake.mobile.rewarded->shows, 0) << "the interstitial comes before the rewarded ad";
  // Raised in the order of a real showing. `earned` is the callback that the manager handed to
  // show(), so it is set only once the ad has been shown. The load count goes from 1 to 3, one
  // request for presenting and one for dismissing.
  fromServiceThread([&] {
    ad->OnAdDidPresentFullScreenContent.raise();
    ad->earned({});
    ad->OnAdDidDismissFullScreenContent.raise();
  });
  frames(1);
  EXPECT_EQ(stickerUnlocks, 1);
  EXPECT_EQ(fake.mobile.interstitialLoads.size(), 3u) << "presented and dismissed each request the next one";
}

TEST_F(AdManagerTest, FailedLoadsAreRetriedWithABoundedBackOff) {
  manager();
  auto& ad = *fake.mobile.rewarded;
  ASSERT_EQ(ad.loads, 1);
  auto fail = [&] {
    fromServiceThread([&] { ad.OnAdFailedToLoad.raise("no fill"); });
    frames(1);
  };
  fail();
  EXPECT_EQ(ad.loads, 1) << "no reload inside the frame of the failure";
  // Rounds to 66 frames of 1/60 s, just past the 1 s delay.
  seconds(1.1);
  EXPECT_EQ(ad.loads, 2) << "first retry after 1 s";
  fail();
  // The second failure waits 2 s: after 1.1 s the count is still 2, and one more second makes 2.1
  // s and brings the third load.
  seconds(1.1);
  EXPECT_EQ(ad.loads, 2);
  seconds(1);
  EXPECT_EQ(ad.loads, 3) << "then 2 s";
  // The delay doubles with each failure in a row, 1, 2, then 4 s, until the cap holds it.
  EXPECT_FLOAT_EQ(AdManager::retryDelay(3), 4);
  EXPECT_FLOAT_EQ(AdManager::retryDelay(30), AdManager::kLongestRetryDelay);
  // A show that closes means the service works again: the next failure starts from 1 s.
  fromServiceThread([&] { ad.OnAdClosed.raise(); });
  frames(1);
  // Closing asks for the next ad by itself, hence the fourth load. Had the failure count been
  // kept, the next failure would be the third and wait 4 s, so a fifth load after 1.1 s shows that
  // it went back to the start.
  EXPECT_EQ(ad.loads, 4);
  fail();
  seconds(1.1);
  EXPECT_EQ(ad.loads, 5);
}

TEST_F(AdManagerTest, TheFirstManagerSurvivesSceneChangesAndIsNeverReplaced) {
  AdManager* first = manager();
  EXPECT_EQ(AdManager::instance.get(), first);
  EXPECT_TRUE(first->object().survivesSceneChange());
  AdManager* second = manager("Ads again");
  EXPECT_EQ(AdManager::instance.get(), first);
  EXPECT_FALSE(second->object().survivesSceneChange());
  EXPECT_EQ(fake.second.listeners.size(), 2u) << "the later one still registers its own listener";

  // Once gone, a late notification for it is dropped without harm.
  engine->destroy(&second->object());
  frames(1);
  EXPECT_EQ(fake.second.listeners.size(), 1u);
  fake.second.finish("rewardedVideo", ShowResult::Finished);
  frames(1);
}

}  // namespace
}  // namespace game::test

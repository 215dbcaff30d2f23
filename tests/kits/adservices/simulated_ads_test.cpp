// The simulated ad services: notifications on the service thread, the
// placeholder video, and what each --ads fill does.

#include <atomic>
#include <chrono>
#include <thread>

#include "kits/adservices/ad_services.h"
#include "kits/adservices/service_thread.h"
#include "kits/adservices/simulated_ads.h"
#include "tests/game/shared/ads/game_fixture.h"

namespace mp::ads {
namespace {

using game::test::GameFixture;

// Records every notification and the thread it came on.
struct Recorder : SecondAdsListener {
  // note() can be called from the service thread, so both lists grow under this lock.
  std::mutex m;
  std::vector<std::string> seen;
  // Filled in step with seen: entry i is the thread that reported seen[i]. That pairing ends once
  // a test clears seen on its own.
  std::vector<std::thread::id> threads;
  void note(std::string s) {
    std::lock_guard l(m);
    seen.push_back(std::move(s));
    threads.push_back(std::this_thread::get_id());
  }
  void onAdsReady(const std::string& p) override { note("ready " + p); }
  // The message is dropped, so expectations depend on the kind of event and not on its wording.
  void onAdsError(const std::string&) override { note("error"); }
  void onAdsStart(const std::string& p) override { note("start " + p); }
  // Builds strings such as "finish rewardedVideo skipped", which lets one comparison check the
  // event, the placement and the result together.
  void onAdsFinish(const std::string& p, ShowResult r) override { note(std::string("finish ") + p + " " + showResultName(r)); }
};

class SimulatedAdsTest : public GameFixture {};

TEST_F(SimulatedAdsTest, ARewardedShowPlaysTheVideoAndReportsOnTheServiceThread) {
  auto& sim = useAds();
  Recorder rec;
  auto ad = sim.mobileAds().createRewardedAd("unit");
  // Both handlers are attached before the load, so nothing the ad raises can be missed. They write
  // to rec by reference, and rec is declared before ad so that it outlives this handle.
  ad->OnUserEarnedReward.attach([&](Reward) { rec.note("earned"); });
  ad->OnAdClosed.attach([&] { rec.note("closed"); });
  ad->loadAd(AdRequest{});
  EXPECT_FALSE(ad->isLoaded()) << "the fill arrives from the service, not inside the call";
  frames(1);
  ASSERT_TRUE(ad->isLoaded());
  ad->show();
  EXPECT_FALSE(ad->isLoaded());
  frames(1);
  EXPECT_NE(engine->find("Ad Video"), nullptr) << "the video covers the screen";
  EXPECT_NE(engine->find("Ad Video/Skip"), nullptr);
  // This wait and the next one bracket the end of the video: nothing may be reported after about
  // 2.5 s, and everything must be after about 3.5 s. A video length outside that window fails
  // here.
  seconds(2.5);
  EXPECT_TRUE(rec.seen.empty()) << "nothing is reported while the video plays";
  seconds(1);
  EXPECT_EQ(rec.seen, (std::vector<std::string>{"earned", "closed"}));
  // Checks both that the callbacks left the test's thread and that they came on the service's own
  // one.
  for (auto id : rec.threads) {
    EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(id, sim.thread().threadId());
  }
  frames(1);
  EXPECT_EQ(engine->find("Ad Video"), nullptr) << "the video is gone";
}

TEST_F(SimulatedAdsTest, EachFillLoadsShowsAndReportsAsTheCommandLineSays) {
  struct Case {
    AdFill fill;
    bool loaded, secondReady;
    // Compared as a prefix of what arrives, so notifications after the finish do not matter.
    std::vector<std::string> afterShow;  // second service, after its video
    // Empty for Never because that ad does not load and the test then skips its show().
    std::vector<std::string> firstShown;  // first service's rewarded ad, after its video
  };
  // Flaky has no row because its results are drawn from a seed; a separate test covers those
  // draws.
  const Case cases[] = {
      {AdFill::Ready, true, true, {"start rewardedVideo", "finish rewardedVideo finished"}, {"earned", "closed"}},
      {AdFill::Skip, true, true, {"start rewardedVideo", "finish rewardedVideo skipped"}, {"closed"}},
      {AdFill::Never, false, false, {"finish rewardedVideo failed"}, {}},
  };
  for (const Case& c : cases) {
    auto& sim = useAds({c.fill});
    Recorder rec;
    // Added before initialize() so that whatever initializing reports reaches rec too.
    sim.secondAds().addListener(&rec);
    sim.secondAds().initialize("game", false);
    auto ad = sim.mobileAds().createRewardedAd("unit");
    ad->loadAd(AdRequest{});
    frames(2);
    EXPECT_EQ(ad->isLoaded(), c.loaded) << int(c.fill);
    EXPECT_EQ(sim.secondAds().isReady("rewardedVideo"), c.secondReady) << int(c.fill);
    EXPECT_FALSE(sim.secondAds().isReady("other")) << "only the configured placement exists";
    // Drops what initializing reported, so the comparison below starts with the first event of the
    // show.
    rec.seen.clear();
    sim.secondAds().show("rewardedVideo");
    // Longer than the video, which the first test expects to be over within about 3.5 s.
    seconds(4);
    // The min keeps the range inside seen when too little arrived. With one event where two are
    // expected it copies one, and the comparison fails instead of reading past the end.
    std::vector<std::string> shown(rec.seen.begin(), rec.seen.begin() + std::min(rec.seen.size(), c.afterShow.size()));
    EXPECT_EQ(shown, c.afterShow) << int(c.fill);
    // The listener was registered by address and rec ends with this pass of the loop, so it has to
    // be taken off first.
    sim.secondAds().removeListener(&rec);
    // The first service's show ends the same way: a skipped video earns nothing.
    Recorder first;
    ad->OnUserEarnedReward.attach([&](Reward) { first.note("earned"); });
    ad->OnAdClosed.attach([&] { first.note("closed"); });
    // Under Never the ad is not loaded, nothing is shown, and first.seen stays empty as the table
    // expects.
    if (ad->isLoaded()) ad->show();
    seconds(4);
    EXPECT_EQ(first.seen, c.firstShown) << int(c.fill);
  }
}

TEST_F(SimulatedAdsTest, TheSkipButtonEndsTheVideoWithoutAReward) {
  auto& sim = useAds();
  Recorder rec;
  sim.secondAds().addListener(&rec);
  sim.secondAds().initialize("game", false);
  frames(1);
  sim.secondAds().show("rewardedVideo");
  // Only a few frames have passed, far less than the video's length, so a finish seen below comes
  // from the button and not from the video running out.
  frames(2);
  ASSERT_TRUE(skipVideo());
  frames(2);
  // seen is not cleared in this test, so earlier events may precede the finish; only the last one
  // counts.
  EXPECT_EQ(rec.seen.back(), "finish rewardedVideo skipped");
  sim.secondAds().removeListener(&rec);
}

TEST_F(SimulatedAdsTest, AnInterstitialShownTwiceFailsToPresentTheSecondTime) {
  auto& sim = useAds();
  std::shared_ptr<RewardedInterstitialAd> ad;
  // The ad is handed over through the callback, not returned, so the pointer stays null until the
  // frame below lets the service deliver it.
  sim.mobileAds().loadRewardedInterstitialAd("unit", AdRequest{}, [&](auto a, auto err) {
    EXPECT_FALSE(err);
    ad = a;
  });
  frames(1);
  ASSERT_TRUE(ad);
  // Atomic because the handlers run on the service thread while the test reads the counts on its
  // own.
  std::atomic<int> earned{0}, presented{0}, dismissed{0}, failed{0};
  ad->OnAdDidPresentFullScreenContent.attach([&] { ++presented; });
  ad->OnAdDidDismissFullScreenContent.attach([&] { ++dismissed; });
  ad->OnAdFailedToPresentFullScreenContent.attach([&](std::string) { ++failed; });
  ad->show([&](Reward) { ++earned; });
  seconds(4);
  // The same ad object is used again. The counters run across both shows, so a count of 1 for
  // presented, earned and dismissed proves that the second show added only a failure.
  ad->show([&](Reward) { ++earned; });
  frames(2);
  EXPECT_EQ(presented, 1);
  EXPECT_EQ(earned, 1);
  EXPECT_EQ(dismissed, 1);
  EXPECT_EQ(failed, 1);
}

TEST_F(SimulatedAdsTest, FlakyDrawsRepeatForOneSeedAndDifferForAnother) {
  // Each call builds a new service, so its generator starts from the seed. Every round appends two
  // characters, 'f' or '-' for the fill and a digit for the outcome, giving 48 in all.
  auto draws = [](uint64_t seed) {
    SimulatedAdServices s({AdFill::Flaky, seed});
    std::string out;
    for (int i = 0; i < 24; ++i) out += s.drawFill() ? 'f' : '-', out += char('0' + int(s.drawOutcome()));
    return out;
  };
  EXPECT_EQ(draws(7), draws(7));
  EXPECT_NE(draws(7), draws(8));
  std::string d = draws(7);
  EXPECT_NE(d.find('f'), std::string::npos);
  EXPECT_NE(d.find('-'), std::string::npos) << "flaky fills sometimes fail";
}

TEST(ServiceThreadTest, WorkAskedForByTheGameWaitsForTheNextAdvanceEvenWhenDue) {
  ServiceThread t;
  std::atomic<int> ran{0};
  // Counts once itself and once through the nested work, so ran tells how far a single advance
  // got.
  t.schedule(t.now(), [&] {
    ++ran;
    t.schedule(t.now(), [&] { ++ran; });  // from the service thread: runs within the same advance
  });
  // Real time, to give the service thread a chance to run the work too early if it were going to.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ran, 0) << "due at once, but the frame has not advanced the service yet";
  // The count is read straight afterwards, so advance() must not return before both pieces of work
  // have run.
  t.advance(t.now());
  EXPECT_EQ(ran, 2);
}

TEST(AdFillTest, ParsesTheCommandLinesNames) {
  EXPECT_EQ(parseAdFill("ready"), AdFill::Ready);
  EXPECT_EQ(parseAdFill("never"), AdFill::Never);
  EXPECT_EQ(parseAdFill("skip"), AdFill::Skip);
  EXPECT_EQ(parseAdFill("flaky"), AdFill::Flaky);
  // Names are matched with their case, and an unknown one gives an empty result instead of a
  // default fill.
  EXPECT_FALSE(parseAdFill("Ready"));
  EXPECT_FALSE(parseAdFill(""));
}

}  // namespace
}  // namespace mp::ads

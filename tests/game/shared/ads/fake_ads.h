#pragma once
// Ad services driven by hand: a test decides what is loaded and ready, and
// raises notifications from a thread of its own, as a real service does.

#include <gtest/gtest.h>

#include <thread>

#include "kits/adservices/ad_services.h"

namespace game::test {

/// Runs `fn` on a new thread and waits for it.
template <class F>
void fromServiceThread(F&& fn) {
  std::thread t(std::forward<F>(fn));
  t.join();
}

struct FakeRewardedAd : mp::ads::RewardedAd {
  bool loaded = false;
  int loads = 0, shows = 0;
  void loadAd(const mp::ads::AdRequest&) override { ++loads; }
  bool isLoaded() const override { return loaded; }
  void show() override { ++shows; }
};

struct FakeInterstitial : mp::ads::RewardedInterstitialAd {
  int shows = 0;
  std::function<void(mp::ads::Reward)> earned;
  void show(std::function<void(mp::ads::Reward)> e) override {
    ++shows;
    earned = std::move(e);
  }
};

struct FakeMobile : mp::ads::MobileAds {
  std::shared_ptr<FakeRewardedAd> rewarded = std::make_shared<FakeRewardedAd>();
  std::vector<mp::ads::InterstitialLoadCallback> interstitialLoads;
  void initialize(std::function<void()> done) override {
    if (done) done();
  }
  std::shared_ptr<mp::ads::RewardedAd> createRewardedAd(const std::string&) override { return rewarded; }
  void loadRewardedInterstitialAd(const std::string&, const mp::ads::AdRequest&,
                                  mp::ads::InterstitialLoadCallback cb) override {
    interstitialLoads.push_back(std::move(cb));
  }
};

struct FakeSecond : mp::ads::SecondAds {
  bool ready = false;
  std::vector<std::string> shown;
  std::vector<mp::ads::SecondAdsListener*> listeners;
  void initialize(const std::string&, bool testMode) override { EXPECT_FALSE(testMode); }
  void addListener(mp::ads::SecondAdsListener* l) override { listeners.push_back(l); }
  void removeListener(mp::ads::SecondAdsListener* l) override { std::erase(listeners, l); }
  bool isReady(const std::string& p) const override { return ready && p == "rewardedVideo"; }
  void show(const std::string& p) override { shown.push_back(p); }
  void finish(const std::string& p, mp::ads::ShowResult r) {
    fromServiceThread([&] {
      for (auto* l : listeners) l->onAdsFinish(p, r);
    });
  }
};

/// Installs a fake pair for the life of a test.
struct FakeAds {
  FakeMobile mobile;
  FakeSecond second;
  FakeAds() { mp::ads::AdServices::install(&mobile, &second); }
  ~FakeAds() { mp::ads::AdServices::install(nullptr, nullptr); }
};

}  // namespace game::test

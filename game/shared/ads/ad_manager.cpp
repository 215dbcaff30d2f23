/*
 * Carries ads from load request to granted reward while services report on threads of their own.
 * awake builds the mailbox first and then starts loading, because the handlers attached to an ad
 * capture that mailbox and post their work through it to the main thread. ShowRewardedAd marks a
 * showing as awaiting its reward, and GiveReward uses that mark up together with
 * CommonInfo::rewardCategory. The menu must therefore set the category before the reward
 * notification arrives, and set it again for the next showing.
 */
#include "game/shared/ads/ad_manager.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/saturating.h"
#include "engine/prefs/prefs.h"
#include "game/shared/ads/reward_receivers.h"
#include "game/shared/play/common_info.h"
#include "kits/adservices/ad_services.h"

namespace game {

using namespace mp;
using mp::ads::Reward;
using mp::ads::ShowResult;

namespace {
/// Coins a coin reward pays.
constexpr int kCoinReward = 1000;
}  // namespace

// Hands notifications from service threads to the main thread, and drops them
// once the manager is gone (the services may outlive it).
struct AdManager::Mailbox {
  std::mutex mutex;
  Engine* engine = nullptr;
  Ref<AdManager> owner;
  bool open = true;

  // Callable from a service thread: it only queues `fn`, which runs later on the main thread. The
  // Ref is resolved there and not here, so a manager destroyed between the post and the run is
  // noticed and `fn` is skipped.
  void deliver(std::function<void(AdManager&)> fn) {
    std::lock_guard lock(mutex);
    if (!open || !engine) return;
    engine->post([owner = owner, fn = std::move(fn)] {
      if (AdManager* m = owner.get()) fn(*m);
    });
  }
  // Takes the same lock as deliver, so once this returns no further call can be posted. Calls
  // queued earlier still run, and the owner check inside them covers that case.
  void close() {
    std::lock_guard lock(mutex);
    open = false;
  }
};

void AdManager::registerType() {
  TypeRegistry::global()
      .add<AdManager>("AdManager")
      .field("rewardedID", &AdManager::rewardedID)
      .field("intertitialRewardedID", &AdManager::intertitialRewardedID)
      .field("secondAdsGameID", &AdManager::secondAdsGameID)
      .field("secondAdsRewardedID", &AdManager::secondAdsRewardedID)
      .runtime("isRewardIntertitalReward", &AdManager::isRewardIntertitalReward)
      .op("ShowRewardedAd", &AdManager::ShowRewardedAd)
      .op("GiveReward", &AdManager::GiveReward);
}

void AdManager::awake() {
  // The first manager to wake takes `instance` and is kept across scene loads; a later one skips
  // this block but still sets up its own mailbox and ads below.
  if (!instance) {
    instance = this;
    engine().dontDestroyOnLoad(&object());
  }
  isRewardIntertitalReward = false;
  // Shared ownership lets handlers held by a service keep a valid mailbox after the manager itself
  // is destroyed.
  mailbox_ = std::make_shared<Mailbox>();
  mailbox_->engine = &engine();
  mailbox_->owner = this;

  if (ads::MobileAds* mobile = ads::AdServices::mobileAds()) {
    // The completion callback is empty: loading is requested straight away and does not wait for
    // initialization to report back.
    mobile->initialize([] {});
    CreateReward();
  }
  second_ = ads::AdServices::secondAds();
  if (second_) {
    second_->initialize(secondAdsGameID, false);
    second_->addListener(this);
  }
}

void AdManager::onDestroy() {
  // Closed before the listener is removed, so a notification arriving during the teardown is
  // already dropped.
  if (mailbox_) mailbox_->close();
  // The services may be gone first (the manager outlives scenes, not the app).
  if (second_ && ads::AdServices::secondAds() == second_) second_->removeListener(this);
  second_ = nullptr;
}

// --- loading -------------------------------------------------------------------

void AdManager::CreateReward() {
  ads::MobileAds* mobile = ads::AdServices::mobileAds();
  if (!mobile) return;
  rewardedAd = mobile->createRewardedAd(rewardedID);
  // A local copy, so the handlers capture the shared mailbox and not `this`, which could be gone
  // when a service thread calls them.
  auto mb = mailbox_;
  rewardedAd->OnAdClosed.attach([mb] { mb->deliver([](AdManager& m) { m.RewardedAd_OnAdClosed(); }); });
  rewardedAd->OnAdFailedToLoad.attach([mb](std::string e) {
    mb->deliver([e](AdManager& m) { m.RewardedAd_OnAdFailedToLoad(e); });
  });
  rewardedAd->OnUserEarnedReward.attach([mb](Reward r) {
    mb->deliver([r](AdManager& m) { m.RewardedAd_OnUserEarnedReward(r); });
  });
  // Requested after the handlers are attached, so that even an immediate failure reaches the retry
  // logic.
  loadRewarded();
  CreateIntertitialReward();
}

void AdManager::loadRewarded() {
  if (!rewardedAd) return;
  request = ads::AdRequest{};
  rewardedAd->loadAd(request);
}

void AdManager::CreateIntertitialReward() {
  ads::MobileAds* mobile = ads::AdServices::mobileAds();
  if (!mobile) return;
  request = ads::AdRequest{};
  auto mb = mailbox_;
  mobile->loadRewardedInterstitialAd(
      intertitialRewardedID, request,
      [mb](std::shared_ptr<ads::RewardedInterstitialAd> ad, std::optional<std::string> error) {
        mb->deliver([ad, error](AdManager& m) { m.AdLoadCallback(ad, error); });
      });
}

void AdManager::AdLoadCallback(std::shared_ptr<ads::RewardedInterstitialAd> ad, std::optional<std::string> error) {
  if (error || !ad) return;  // dropped: no retry, the flag and the last ad stay
  isRewardIntertitalReward = true;
  rewardedInterstitialAd = ad;
  // The service may hand over an ad object that already carries our handlers. Detaching them first
  // keeps one handler per event; otherwise each event would request several loads.
  if (handledInterstitial_ == ad) {
    ad->OnAdFailedToPresentFullScreenContent.detach(failId_);
    ad->OnAdDidPresentFullScreenContent.detach(presentId_);
    ad->OnAdDidDismissFullScreenContent.detach(dismissId_);
  }
  // Remembers which ad the three handler ids below belong to; they mean nothing for another ad.
  handledInterstitial_ = ad;
  auto mb = mailbox_;
  failId_ = ad->OnAdFailedToPresentFullScreenContent.attach([mb](std::string e) {
    mb->deliver([e](AdManager& m) { m.RewardedInterstitialAd_OnAdFailedToPresentFullScreenContent(e); });
  });
  presentId_ = ad->OnAdDidPresentFullScreenContent.attach(
      [mb] { mb->deliver([](AdManager& m) { m.RewardedInterstitialAd_OnAdDidPresentFullScreenContent(); }); });
  dismissId_ = ad->OnAdDidDismissFullScreenContent.attach(
      [mb] { mb->deliver([](AdManager& m) { m.RewardedInterstitialAd_OnAdDidDismissFullScreenContent(); }); });
}

void AdManager::RewardedAd_OnAdClosed() {
  // An ad that closes had been loaded, so the run of failures is over and the next failure starts
  // again at the shortest delay.
  failedLoads_ = 0;
  loadRewarded();
}

float AdManager::retryDelay(int failures) {
  // One failure gives 2^0 = 1 s, four give 2^3 = 8 s, and seven give 64 s, which the next line
  // cuts to 60. The clamp makes 0 or a negative count read as the first failure and keeps the
  // power small for very long runs.
  float d = kFirstRetryDelay * std::pow(2.0f, float(std::clamp(failures - 1, 0, 16)));
  return std::min(d, kLongestRetryDelay);
}

void AdManager::RewardedAd_OnAdFailedToLoad(const std::string&) {
  // Counted even while a retry is pending, so the next delay reflects every failure, yet only one
  // reload routine waits at a time.
  ++failedLoads_;
  if (retryPending_) return;
  retryPending_ = true;
  startRoutine(reloadAfter(retryDelay(failedLoads_)));
}

Routine AdManager::reloadAfter(float seconds) {
  co_await WaitRealSeconds(seconds);
  // Cleared before the load, so that a failure of this very attempt can schedule the next retry;
  // left set, it would end the retries for good.
  retryPending_ = false;
  loadRewarded();
}

void AdManager::RewardedAd_OnUserEarnedReward(const Reward&) { GiveReward(); }
void AdManager::RewardedInterstitialAd_OnAdFailedToPresentFullScreenContent(const std::string&) {
  CreateIntertitialReward();
}
void AdManager::RewardedInterstitialAd_OnAdDidPresentFullScreenContent() { CreateIntertitialReward(); }
void AdManager::RewardedInterstitialAd_OnAdDidDismissFullScreenContent() { CreateIntertitialReward(); }
void AdManager::UserEarnedRewardCallback(const Reward&) { GiveReward(); }

// Nothing to record: ShowRewardedAd asks the service whether the placement is ready at the moment
// it is needed.
void AdManager::onAdsReady(const std::string&) {}
void AdManager::onAdsError(const std::string&) {}
void AdManager::onAdsStart(const std::string&) {}
void AdManager::onAdsFinish(const std::string& placementId, ShowResult result) {
  // The id is captured by value, because the reference need not outlive this call while the posted
  // function runs later.
  if (mailbox_) mailbox_->deliver([placementId, result](AdManager& m) { m.finished(placementId, result); });
}
void AdManager::finished(const std::string& placementId, ShowResult result) {
  // Both tests are needed: a showing that ended in another way earns nothing, and neither does
  // another placement of the same service.
  if (result == ShowResult::Finished && placementId == secondAdsRewardedID) GiveReward();
}

// --- showing and granting ---------------------------------------------------------

bool AdManager::IsRewardReady() { return (rewardedAd && rewardedAd->isLoaded()) || isRewardIntertitalReward; }

void AdManager::ShowRewardedAd() {
  // The order is second service, rewarded interstitial, rewarded ad. The pointer comparison comes
  // before isReady so that a service no longer installed is not called. If none can show, nothing
  // changes and no reward is awaited.
  if (second_ && ads::AdServices::secondAds() == second_ && second_->isReady(secondAdsRewardedID)) {
    // Set before show, so a reward reported as soon as the showing begins still finds the mark;
    // the other two branches do the same.
    awaitingReward_ = true;
    second_->show(secondAdsRewardedID);
  } else if (isRewardIntertitalReward && rewardedInterstitialAd) {
    awaitingReward_ = true;
    auto mb = mailbox_;
    rewardedInterstitialAd->show(
        [mb](Reward r) { mb->deliver([r](AdManager& m) { m.UserEarnedRewardCallback(r); }); });
  } else if (rewardedAd && rewardedAd->isLoaded()) {
    awaitingReward_ = true;
    rewardedAd->show();
  }
}

void AdManager::GiveReward() {
  Log::game("Give reward");
  // A notification with no showing waiting for it (a repeat) grants nothing.
  RewardCategory category = awaitingReward_ ? CommonInfo::rewardCategory : RewardCategory::Nothing;
  // Cleared before the receivers run, so a nested or repeated call finds no showing to pay for.
  awaitingReward_ = false;
  switch (category) {
    case RewardCategory::Coins:
      // A balance of 500 becomes 1500; near the top of int the sum stops at the limit and does not
      // wrap to a negative balance. It is stored before updateCoins runs, so refreshed labels can
      // read the new amount.
      Prefs::setInt(CommonInfo::COINS, mp::saturatingAdd(Prefs::getInt(CommonInfo::COINS, 0), kCoinReward));
      if (RewardReceivers::updateCoins) RewardReceivers::updateCoins();
      break;
    case RewardCategory::ForStickers:
      if (RewardReceivers::unlockStickers) RewardReceivers::unlockStickers();
      break;
    case RewardCategory::UnlockBus:
      if (RewardReceivers::unlockBus) RewardReceivers::unlockBus();
      break;
    case RewardCategory::Nothing: break;
  }
  CommonInfo::rewardCategory = RewardCategory::Nothing;
}

}  // namespace game

#pragma once
// The ad manager: keeps rewarded ads loaded from the two ad services, shows the
// first ready one when a menu asks, and grants the reward the asking menu put
// into CommonInfo::rewardCategory when a service reports it earned.
//
// Created once, it survives scene changes; a later one (its scene loaded again)
// loads ads of its own but never becomes `instance`. Service notifications
// arrive on a service thread: each is handed to the main thread (Engine::post)
// before anything acts on it, and dropped once this manager is gone.
//
// A showing grants at most once: a second earned-reward notification for the
// same showing is logged and grants nothing. A rewarded ad that fails to load
// is loaded again after a back-off (1 s, doubling to at most 60 s), not in a
// busy loop against a failing service.

#include <memory>
#include <optional>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "kits/adservices/mobile_ads.h"
#include "kits/adservices/second_ads.h"

namespace game {

class AdManager : public mp::Behaviour, public mp::ads::SecondAdsListener {
 public:
  /// Ad unit and game ids of the ad accounts (configuration values).
  std::string rewardedID = "motorpool-rewarded";
  std::string intertitialRewardedID = "motorpool-rewarded-interstitial";
  mp::ads::AdRequest request;
  std::shared_ptr<mp::ads::RewardedAd> rewardedAd;
  std::shared_ptr<mp::ads::RewardedInterstitialAd> rewardedInterstitialAd;
  bool isRewardIntertitalReward = false;
  std::string secondAdsGameID = "motorpool-game";
  std::string secondAdsRewardedID = "rewardedVideo";

  static inline mp::Ref<AdManager> instance;

  /// Back-off of rewarded-ad reloads after failed loads, real seconds.
  static constexpr float kFirstRetryDelay = 1.0f;
  static constexpr float kLongestRetryDelay = 60.0f;

  bool IsRewardReady();
  void ShowRewardedAd();

  // The reward dispatch.
  void GiveReward();

  // Notifications, on the main thread.
  void AdLoadCallback(std::shared_ptr<mp::ads::RewardedInterstitialAd> ad, std::optional<std::string> error);
  void RewardedAd_OnAdClosed();
  void RewardedAd_OnAdFailedToLoad(const std::string& error);
  void RewardedAd_OnUserEarnedReward(const mp::ads::Reward& reward);
  void RewardedInterstitialAd_OnAdFailedToPresentFullScreenContent(const std::string& error);
  void RewardedInterstitialAd_OnAdDidPresentFullScreenContent();
  void RewardedInterstitialAd_OnAdDidDismissFullScreenContent();
  void UserEarnedRewardCallback(const mp::ads::Reward& reward);

  // The second service's listener (called on its thread; each hands over to the main thread).
  void onAdsReady(const std::string& placementId) override;
  void onAdsError(const std::string& message) override;
  void onAdsStart(const std::string& placementId) override;
  void onAdsFinish(const std::string& placementId, mp::ads::ShowResult result) override;
  void finished(const std::string& placementId, mp::ads::ShowResult result);

  /// Failed loads in a row since the last good one (sets the back-off).
  int failedLoads() const { return failedLoads_; }
  /// Seconds until the next reload after `failures` failed loads in a row.
  static float retryDelay(int failures);

  void awake() override;
  void onDestroy() override;
  static void registerType();

 private:
  struct Mailbox;
  void CreateReward();
  void CreateIntertitialReward();
  void loadRewarded();
  mp::Routine reloadAfter(float seconds);

  std::shared_ptr<Mailbox> mailbox_;
  mp::ads::SecondAds* second_ = nullptr;  // the installed service, not a scene object
  std::shared_ptr<mp::ads::RewardedInterstitialAd> handledInterstitial_;
  int presentId_ = 0, failId_ = 0, dismissId_ = 0;
  int failedLoads_ = 0;
  bool retryPending_ = false;
  /// A showing is under way and has not granted yet.
  bool awaitingReward_ = false;
};

}  // namespace game

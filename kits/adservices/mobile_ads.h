#pragma once
// The first ad service: rewarded ads and rewarded interstitial ads. The game
// calls only what is declared here; a real service can stand behind it.

#include <memory>
#include <optional>
#include <string>

#include "kits/adservices/ad_types.h"

namespace mp::ads {

class RewardedAd {
 public:
  virtual ~RewardedAd() = default;
  virtual void loadAd(const AdRequest& request) = 0;
  virtual bool isLoaded() const = 0;
  /// Shows the ad when it is loaded; does nothing otherwise.
  virtual void show() = 0;

  AdEvent<> OnAdClosed;
  AdEvent<std::string> OnAdFailedToLoad;  ///< the error text
  AdEvent<Reward> OnUserEarnedReward;
};

class RewardedInterstitialAd {
 public:
  virtual ~RewardedInterstitialAd() = default;
  /// Presents the ad; `earned` is called when the player has earned the reward.
  virtual void show(std::function<void(Reward)> earned) = 0;

  AdEvent<std::string> OnAdFailedToPresentFullScreenContent;
  AdEvent<> OnAdDidPresentFullScreenContent;
  AdEvent<> OnAdDidDismissFullScreenContent;
};

/// The load callback: the ad, or an error text (present exactly when the load failed).
using InterstitialLoadCallback =
    std::function<void(std::shared_ptr<RewardedInterstitialAd> ad, std::optional<std::string> error)>;

class MobileAds {
 public:
  virtual ~MobileAds() = default;
  virtual void initialize(std::function<void()> onComplete) = 0;
  virtual std::shared_ptr<RewardedAd> createRewardedAd(const std::string& adUnitId) = 0;
  virtual void loadRewardedInterstitialAd(const std::string& adUnitId, const AdRequest& request,
                                          InterstitialLoadCallback callback) = 0;
};

}  // namespace mp::ads

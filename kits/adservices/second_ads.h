#pragma once
// The second ad service: placements shown by id, outcomes told to listeners.

#include <string>

#include "kits/adservices/ad_types.h"

namespace mp::ads {

class SecondAdsListener {
 public:
  virtual ~SecondAdsListener() = default;
  virtual void onAdsReady(const std::string& placementId) = 0;
  virtual void onAdsError(const std::string& message) = 0;
  virtual void onAdsStart(const std::string& placementId) = 0;
  virtual void onAdsFinish(const std::string& placementId, ShowResult result) = 0;
};

class SecondAds {
 public:
  virtual ~SecondAds() = default;
  virtual void initialize(const std::string& gameId, bool testMode) = 0;
  /// The listener must stay alive until removed.
  virtual void addListener(SecondAdsListener* listener) = 0;
  virtual void removeListener(SecondAdsListener* listener) = 0;
  virtual bool isReady(const std::string& placementId) const = 0;
  virtual void show(const std::string& placementId) = 0;
};

}  // namespace mp::ads

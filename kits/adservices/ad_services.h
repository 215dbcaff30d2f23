#pragma once
// Where the game finds its ad services: whichever pair the application
// installed (the simulated ones, or real ones behind the same interfaces).

#include "kits/adservices/mobile_ads.h"
#include "kits/adservices/second_ads.h"

namespace mp::ads {

class AdServices {
 public:
  /// Installs the services the game uses from now on; nullptr removes them.
  static void install(MobileAds* mobile, SecondAds* second);
  /// The installed services, or nullptr (the game then shows no ads).
  static MobileAds* mobileAds();
  static SecondAds* secondAds();
};

}  // namespace mp::ads

#pragma once
// Simulated ad services for play without a network and for tests. Both deliver
// every notification on one service thread (see ServiceThread); a show covers
// the screen with a placeholder video (AdVideo) and reports its outcome when
// the video ends or is skipped.
//
// How they behave is set by AdFill (the command line's --ads):
//   Ready  every load fills at once and every show finishes with its reward
//   Never  every load fails; the second service is never ready
//   Skip   loads fill; every show ends skipped, without a reward
//   Flaky  fills, load times, failures and outcomes drawn from a generator
//          seeded by the run's seed, so a replay repeats them
//
// Add the object to the engine as a system: its input step advances the
// service clock to the frame clock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string_view>

#include "engine/core/system.h"
#include "kits/adservices/mobile_ads.h"
#include "kits/adservices/second_ads.h"
#include "kits/adservices/service_thread.h"

namespace mp::ads {

enum class AdFill { Ready, Never, Skip, Flaky };
/// "ready", "never", "skip" or "flaky".
std::optional<AdFill> parseAdFill(std::string_view text);

struct SimulatedAdConfig {
  AdFill fill = AdFill::Ready;
  uint64_t seed = 1;          ///< seeds the Flaky generator (the app passes Random::next())
  float videoSeconds = 3;     ///< length of the placeholder video, real seconds
  bool repeatRewards = false; ///< report every earned reward twice (a service that does)
};

class SimulatedAdServices : public System {
 public:
  explicit SimulatedAdServices(SimulatedAdConfig config = {});
  ~SimulatedAdServices() override;

  MobileAds& mobileAds();
  SecondAds& secondAds();
  /// Installs both as the game's services (AdServices); the destructor removes them.
  void install();

  void pollInput(Engine& e) override;
  void shutdown(Engine&) override { thread_.stop(); }

  // For the simulated ads and tests.
  ServiceThread& thread() { return thread_; }
  const SimulatedAdConfig& config() const { return config_; }
  bool drawFill();
  double drawLoadDelay();
  ShowResult drawOutcome();
  /// Starts the placeholder video on the main thread; `done` runs there with the
  /// outcome. False when a video already plays.
  bool playVideo(ShowResult outcome, std::function<void(ShowResult)> done);
  /// Videos started so far.
  int videosShown() const { return videos_; }

 private:
  class Mobile;
  class Second;
  /// A draw in [0, 1), the same on every platform.
  double unit();
  SimulatedAdConfig config_;
  std::mt19937_64 rng_;
  ServiceThread thread_;
  std::unique_ptr<Mobile> mobile_;
  std::unique_ptr<Second> second_;
  int videos_ = 0;
  bool installed_ = false;
};

}  // namespace mp::ads

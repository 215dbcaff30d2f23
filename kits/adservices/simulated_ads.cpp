/*
 * Simulates two ad services that share one configuration, one random generator and one service
 * thread. A load or show draws its result at once on the calling thread and schedules the
 * notification; a video's callback does the same when the video ends, which carries the result
 * from the main thread to the service thread. Work scheduled for the current clock can run right
 * away, while delayed work waits until pollInput moves the clock. Scheduled tasks hold references
 * into this object, so the thread is stopped before the services are destroyed.
 */
#include "kits/adservices/simulated_ads.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

#include "engine/core/engine.h"
#include "kits/adservices/ad_services.h"
#include "kits/adservices/ad_video.h"

namespace mp::ads {

namespace {
// Flaky odds, per load and per show.
constexpr double kFlakyFill = 0.65;
constexpr double kFlakyFinished = 0.6;
constexpr double kFlakySkipped = 0.25;  // the rest fail to show
constexpr double kFlakyRepeat = 0.1;    // an earned reward reported twice
constexpr double kFlakyLongestLoad = 2.0;
/// Seconds before a shown placement of the second service is ready again.
constexpr double kPlacementRefill = 0.5;
/// The one placement the simulated second service has configured.
constexpr const char* kPlacement = "rewardedVideo";
/// Video length when the player skips at once (the Skip fill).
constexpr float kSkipAfter = 1.0f;
}  // namespace

const char* showResultName(ShowResult r) {
  switch (r) {
    case ShowResult::Failed: return "failed";
    case ShowResult::Skipped: return "skipped";
    case ShowResult::Finished: return "finished";
  }
  return "?";
}

// The match is exact and case-sensitive: "Ready" gives nullopt, and the caller decides what to do
// then.
std::optional<AdFill> parseAdFill(std::string_view t) {
  if (t == "ready") return AdFill::Ready;
  if (t == "never") return AdFill::Never;
  if (t == "skip") return AdFill::Skip;
  if (t == "flaky") return AdFill::Flaky;
  return std::nullopt;
}

// --- the installed services -------------------------------------------------

namespace {
std::mutex gInstallMutex;
MobileAds* gMobile = nullptr;
SecondAds* gSecond = nullptr;
}  // namespace

// Stores bare pointers without taking ownership, so whoever installs a pair must keep it alive
// until it is replaced or removed.
void AdServices::install(MobileAds* m, SecondAds* s) {
  std::lock_guard lock(gInstallMutex);
  gMobile = m;
  gSecond = s;
}
MobileAds* AdServices::mobileAds() {
  std::lock_guard lock(gInstallMutex);
  return gMobile;
}
SecondAds* AdServices::secondAds() {
  std::lock_guard lock(gInstallMutex);
  return gSecond;
}

// --- first service ------------------------------------------------------------

namespace {

// Must be owned by a shared_ptr, as createRewardedAd arranges, since shared_from_this throws
// otherwise. Each scheduled task holds such a pointer, so the ad outlives its pending
// notifications even if the game lets go of it.
class SimRewardedAd : public RewardedAd, public std::enable_shared_from_this<SimRewardedAd> {
 public:
  explicit SimRewardedAd(SimulatedAdServices& s) : sim_(s) {}
  void loadAd(const AdRequest&) override {
    // Both draws are made here and not in the task, so the random sequence follows the order of
    // calls and not thread timing.
    bool fill = sim_.drawFill();
    double at = sim_.thread().now() + sim_.drawLoadDelay();
    loaded_ = false;
    auto self = shared_from_this();
    sim_.thread().schedule(at, [self, fill] {
      if (fill) self->loaded_ = true;
      else self->OnAdFailedToLoad.raise("no fill");
    });
  }
  bool isLoaded() const override { return loaded_; }
  void show() override {
    if (!loaded_) return;
    // The load is spent before the outcome is known, so even a show that fails needs a new loadAd.
    loaded_ = false;
    ShowResult outcome = sim_.drawOutcome();
    // Read after drawOutcome, which may rewrite repeatRewards under Flaky. The copy keeps a later
    // show's draw from changing this one.
    bool twice = sim_.config().repeatRewards;
    auto self = shared_from_this();
    auto report = [self, twice](ShowResult r) {
      ServiceThread& t = self->sim_.thread();
      // One task raises both events, so the reward always comes before the close.
      t.schedule(t.now(), [self, r, twice] {
        if (r == ShowResult::Finished) {
          self->OnUserEarnedReward.raise(Reward{});
          if (twice) self->OnUserEarnedReward.raise(Reward{});
        }
        self->OnAdClosed.raise();
      });
    };
    // playVideo does not call its callback when it returns false, so reporting the failure here
    // cannot report twice. The game then sees OnAdClosed with no reward.
    if (outcome == ShowResult::Failed || !sim_.playVideo(outcome, report)) report(ShowResult::Failed);
  }

 private:
  SimulatedAdServices& sim_;
  // Written by the service thread when a load fills and read by the game's thread, hence atomic.
  std::atomic<bool> loaded_{false};
};

class SimInterstitial : public RewardedInterstitialAd, public std::enable_shared_from_this<SimInterstitial> {
 public:
  explicit SimInterstitial(SimulatedAdServices& s) : sim_(s) {}
  void show(std::function<void(Reward)> earned) override {
    auto self = shared_from_this();
    ServiceThread& th = sim_.thread();
    if (shown_) {
      th.schedule(th.now(), [self] { self->OnAdFailedToPresentFullScreenContent.raise("this ad was already shown"); });
      return;
    }
    // Set before the outcome is drawn, so an ad that failed to show is used up too and a new one
    // must be loaded.
    shown_ = true;
    ShowResult outcome = sim_.drawOutcome();
    bool twice = sim_.config().repeatRewards;
    auto report = [self, earned, twice](ShowResult r) {
      ServiceThread& t = self->sim_.thread();
      t.schedule(t.now(), [self, earned, r, twice] {
        if (r == ShowResult::Finished && earned) {
          earned(Reward{});
          if (twice) earned(Reward{});
        }
        self->OnAdDidDismissFullScreenContent.raise();
      });
    };
    if (outcome == ShowResult::Failed) {
      th.schedule(th.now(), [self] { self->OnAdFailedToPresentFullScreenContent.raise("the ad could not be shown"); });
      return;
    }
    if (!sim_.playVideo(outcome, report)) {
      th.schedule(th.now(), [self] { self->OnAdFailedToPresentFullScreenContent.raise("another ad is showing"); });
      return;
    }
    // The video reports only when it ends, so this task is queued ahead of the dismissal, and
    // equal times keep their order.
    th.schedule(th.now(), [self] { self->OnAdDidPresentFullScreenContent.raise(); });
  }

 private:
  SimulatedAdServices& sim_;
  bool shown_ = false;
};

}  // namespace

class SimulatedAdServices::Mobile : public MobileAds {
 public:
  explicit Mobile(SimulatedAdServices& s) : sim_(s) {}
  void initialize(std::function<void()> onComplete) override {
    sim_.thread().schedule(sim_.thread().now(), [onComplete] {
      if (onComplete) onComplete();
    });
  }
  std::shared_ptr<RewardedAd> createRewardedAd(const std::string&) override {
    return std::make_shared<SimRewardedAd>(sim_);
  }
  void loadRewardedInterstitialAd(const std::string&, const AdRequest&, InterstitialLoadCallback cb) override {
    bool fill = sim_.drawFill();
    double at = sim_.thread().now() + sim_.drawLoadDelay();
    SimulatedAdServices& sim = sim_;
    sim_.thread().schedule(at, [&sim, fill, cb] {
      // Checked only here, after the draws, so a load without a callback still uses up the same
      // random numbers.
      if (!cb) return;
      if (fill) cb(std::make_shared<SimInterstitial>(sim), std::nullopt);
      else cb(nullptr, std::string("no fill"));
    });
  }

 private:
  SimulatedAdServices& sim_;
};

// --- second service -------------------------------------------------------------

class SimulatedAdServices::Second : public SecondAds {
 public:
  explicit Second(SimulatedAdServices& s) : sim_(s) {}
  void initialize(const std::string&, bool) override { refill(sim_.thread().now()); }
  void addListener(SecondAdsListener* l) override {
    // Waits for a running round of notifications to end. The mutex is not recursive, so a listener
    // must not add or remove listeners from inside its own callback. The order is callMutex_
    // first, then mutex_, as in each.
    std::lock_guard calling(callMutex_);
    std::lock_guard lock(mutex_);
    if (l && std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
  }
  void removeListener(SecondAdsListener* l) override {
    std::lock_guard calling(callMutex_);
    std::lock_guard lock(mutex_);
    std::erase(listeners_, l);
  }
  bool isReady(const std::string& placement) const override {
    std::lock_guard lock(mutex_);
    return ready_.count(placement) > 0;
  }
  void show(const std::string& placement) override {
    ServiceThread& th = sim_.thread();
    bool wasReady;
    {
      std::lock_guard lock(mutex_);
      // Testing and taking the placement is one step under the lock, so a second show before the
      // refill is reported as Failed.
      wasReady = ready_.erase(placement) > 0;
    }
    auto finish = [this, placement](ShowResult r) {
      ServiceThread& t = sim_.thread();
      int times = r == ShowResult::Finished && sim_.config().repeatRewards ? 2 : 1;
      t.schedule(t.now(), [this, placement, r, times] {
        for (int i = 0; i < times; ++i) each([&](SecondAdsListener& l) { l.onAdsFinish(placement, r); });
      });
      // Runs after failed shows as well, so the placement gets another chance. Ended at clock 10
      // with a drawn delay of 1.2, the refill is due at 11.7. Other placement ids never become
      // ready.
      if (placement == kPlacement) refill(t.now() + kPlacementRefill);
    };
    if (!wasReady) return finish(ShowResult::Failed);
    ShowResult outcome = sim_.drawOutcome();
    if (outcome == ShowResult::Failed || !sim_.playVideo(outcome, finish)) return finish(ShowResult::Failed);
    th.schedule(th.now(), [this, placement] { each([&](SecondAdsListener& l) { l.onAdsStart(placement); }); });
  }

 private:
  void refill(double at) {
    bool fill = sim_.drawFill();
    double when = at + sim_.drawLoadDelay();
    sim_.thread().schedule(when, [this, fill] {
      if (!fill) {
        each([](SecondAdsListener& l) { l.onAdsError("no fill for " + std::string(kPlacement)); });
        return;
      }
      {
        // Marked ready before the listeners hear of it, so isReady is already true inside
        // onAdsReady. The lock ends with this block because each takes it again.
        std::lock_guard lock(mutex_);
        ready_.insert(kPlacement);
      }
      each([](SecondAdsListener& l) { l.onAdsReady(kPlacement); });
    });
  }
  // Listeners are called with the call lock held, so one being removed is
  // never called after removeListener returns.
  template <class F>
  void each(F&& f) {
    std::lock_guard calling(callMutex_);
    std::vector<SecondAdsListener*> copy;
    {
      std::lock_guard lock(mutex_);
      // Calling from a copy with mutex_ released lets a listener use isReady or show during its
      // callback.
      copy = listeners_;
    }
    for (auto* l : copy) f(*l);
  }
  SimulatedAdServices& sim_;
  std::mutex callMutex_;
  mutable std::mutex mutex_;
  std::vector<SecondAdsListener*> listeners_;
  std::set<std::string> ready_;
};

// --- the pair -----------------------------------------------------------------------

SimulatedAdServices::SimulatedAdServices(SimulatedAdConfig c)
    : config_(c), rng_(c.seed), mobile_(std::make_unique<Mobile>(*this)), second_(std::make_unique<Second>(*this)) {}

SimulatedAdServices::~SimulatedAdServices() {
  // Must come first: it waits for a running task and drops the rest, so none can reach mobile_ or
  // second_ afterwards.
  thread_.stop();
  // A different pair installed since then is left in place.
  if (installed_ && AdServices::mobileAds() == mobile_.get()) AdServices::install(nullptr, nullptr);
}

MobileAds& SimulatedAdServices::mobileAds() { return *mobile_; }
SecondAds& SimulatedAdServices::secondAds() { return *second_; }

void SimulatedAdServices::install() {
  AdServices::install(mobile_.get(), second_.get());
  installed_ = true;
}

// Blocks the frame until the due notifications have been handled, so a handler must not wait for
// the main thread.
void SimulatedAdServices::pollInput(Engine& e) { thread_.advance(e.frameClock()); }

// Keeps the top 53 bits, as many as a double holds exactly, so the largest result is just below 1.
// The standard distributions may differ between libraries; this does not.
double SimulatedAdServices::unit() { return double(rng_() >> 11) * 0x1.0p-53; }

bool SimulatedAdServices::drawFill() {
  switch (config_.fill) {
    case AdFill::Ready:
    case AdFill::Skip: return true;
    case AdFill::Never: return false;
    case AdFill::Flaky: return unit() < kFlakyFill;
  }
  return false;
}

double SimulatedAdServices::drawLoadDelay() {
  if (config_.fill != AdFill::Flaky) return 0;
  // Spreads the delay from 0.1 s up to the longest load: a draw of 0.5 gives 0.1 + 0.5 * 1.9 =
  // 1.05 s.
  return 0.1 + unit() * (kFlakyLongestLoad - 0.1);
}

ShowResult SimulatedAdServices::drawOutcome() {
  switch (config_.fill) {
    case AdFill::Ready: return ShowResult::Finished;
    case AdFill::Skip: return ShowResult::Skipped;
    case AdFill::Never: return ShowResult::Failed;
    case AdFill::Flaky: {
      double x = unit();
      if (x < kFlakyFinished) {
        // Flaky overwrites the configured repeatRewards at each finished show, using a second
        // draw; the other fills leave the setting alone.
        config_.repeatRewards = unit() < kFlakyRepeat;
        return ShowResult::Finished;
      }
      // Draws from 0.6 up to 0.85 are skipped and those above fail, so 0.7 gives Skipped and 0.9
      // gives Failed.
      return x < kFlakyFinished + kFlakySkipped ? ShowResult::Skipped : ShowResult::Failed;
    }
  }
  return ShowResult::Failed;
}

bool SimulatedAdServices::playVideo(ShowResult outcome, std::function<void(ShowResult)> done) {
  if (!Engine::currentOrNull()) return false;
  // A playing video is recognised by its root's name, which must stay the same as the one
  // AdVideo::play gives it. A root already being destroyed does not count.
  for (SceneObject* r : Engine::current().roots())
    if (r->name() == "Ad Video" && !r->destroying()) return false;
  ++videos_;
  // Only the Skip fill shortens the video; a skipped outcome drawn under Flaky runs the full
  // videoSeconds before it is reported.
  float length = outcome == ShowResult::Skipped && config_.fill == AdFill::Skip ? kSkipAfter : config_.videoSeconds;
  // A video the player lets run to its end reports the drawn outcome; skipping reports skipped.
  AdVideo::play(length, outcome, std::move(done));
  return true;
}

}  // namespace mp::ads

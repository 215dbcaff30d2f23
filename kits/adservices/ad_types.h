#pragma once
// What the ad services hand back and forth: requests, rewards, show results,
// and the events their ads raise. Events are raised on a service's own thread;
// handlers may be attached and detached from any thread.

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace mp::ads {

/// A load request. Built empty: the game sets no targeting options.
struct AdRequest {};

/// What a rewarded ad pays, as the service reports it.
struct Reward {
  std::string type = "coins";
  double amount = 1;
};

/// Outcome of a second-service show.
enum class ShowResult { Failed, Skipped, Finished };
const char* showResultName(ShowResult r);

/// A service-side event with removable handlers.
template <class... A>
class AdEvent {
 public:
  using Handler = std::function<void(A...)>;
  int attach(Handler h) {
    std::lock_guard lock(mutex_);
    handlers_.emplace_back(++next_, std::move(h));
    return next_;
  }
  void detach(int id) {
    std::lock_guard lock(mutex_);
    std::erase_if(handlers_, [id](auto& p) { return p.first == id; });
  }
  size_t handlerCount() const {
    std::lock_guard lock(mutex_);
    return handlers_.size();
  }
  void raise(A... a) {
    std::vector<std::pair<int, Handler>> copy;
    {
      std::lock_guard lock(mutex_);
      copy = handlers_;
    }
    for (auto& [id, h] : copy) h(a...);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<int, Handler>> handlers_;
  int next_ = 0;
};

}  // namespace mp::ads

#pragma once
// The thread an ad service delivers its notifications on. Work is scheduled at
// a time of the service clock; the game's frame advances that clock and waits
// until the service thread has run everything due, so runs with the same input
// get the same notifications on the same frames (replays stay exact) while the
// notifications still arrive off the main thread, as a real service's do.

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace mp::ads {

class ServiceThread {
 public:
  ServiceThread();
  ~ServiceThread();
  ServiceThread(const ServiceThread&) = delete;
  ServiceThread& operator=(const ServiceThread&) = delete;

  /// Runs `fn` on the service thread once the clock reaches `at` (seconds). Any thread.
  void schedule(double at, std::function<void()> fn);
  /// Moves the clock to `clock` and returns when every task due by then has run
  /// (tasks they schedule for no later than `clock` included).
  void advance(double clock);
  /// The clock as last advanced.
  double now() const;
  /// Stops the thread; scheduled work that has not run is dropped.
  void stop();
  std::thread::id threadId() const { return worker_.get_id(); }
  /// Tasks waiting for their time.
  size_t pending() const;

 private:
  void loop();
  mutable std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::multimap<double, std::function<void()>> tasks_;
  double clock_ = 0;
  bool running_ = false;  ///< the worker is inside a task
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace mp::ads

/*
 * Runs timed tasks on one worker, earliest first and, for equal times, in the order scheduled.
 * schedule and advance wake the worker; it signals back once nothing is due, which is what advance
 * waits for.
 */
#include "kits/adservices/service_thread.h"

namespace mp::ads {

ServiceThread::ServiceThread() : worker_([this] { loop(); }) {}

ServiceThread::~ServiceThread() { stop(); }

void ServiceThread::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stop_ && !worker_.joinable()) return;
    stop_ = true;
    tasks_.clear();
  }
  wake_.notify_all();
  idle_.notify_all();
  // A task may call stop itself; joining its own thread would deadlock, so that case skips the
  // join.
  if (worker_.joinable() && std::this_thread::get_id() != worker_.get_id()) worker_.join();
}

void ServiceThread::schedule(double at, std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    if (stop_) return;
    tasks_.emplace(at, std::move(fn));
  }
  wake_.notify_all();
}

void ServiceThread::advance(double clock) {
  std::unique_lock lock(mutex_);
  if (stop_) return;
  if (clock > clock_) clock_ = clock;
  wake_.notify_all();
  idle_.wait(lock, [&] { return stop_ || (!running_ && (tasks_.empty() || tasks_.begin()->first > clock_)); });
}

double ServiceThread::now() const {
  std::lock_guard lock(mutex_);
  return clock_;
}

size_t ServiceThread::pending() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

void ServiceThread::loop() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (tasks_.empty() || tasks_.begin()->first > clock_) {
      idle_.notify_all();
      wake_.wait(lock);
      continue;
    }
    auto fn = std::move(tasks_.begin()->second);
    tasks_.erase(tasks_.begin());
    // Set before unlocking, so advance does not mistake an emptied queue for idle. A task must not
    // call advance, which would wait for that same task.
    running_ = true;
    lock.unlock();
    fn();
    lock.lock();
    running_ = false;
  }
  idle_.notify_all();
}

}  // namespace mp::ads

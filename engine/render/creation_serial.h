#pragma once
// A number that orders objects by when they were made. Sorting draws by it
// instead of by address keeps the order (and so which of two touching surfaces
// wins the depth test) the same from run to run and binary to binary.

#include <atomic>
#include <cstdint>

namespace mp::detail {

class CreationSerial {
 public:
  CreationSerial() : value_(next()) {}
  /// A copy is a new object: it is made now.
  CreationSerial(const CreationSerial&) : value_(next()) {}
  CreationSerial& operator=(const CreationSerial&) { return *this; }
  uint64_t value() const { return value_; }

 private:
  static uint64_t next() {
    static std::atomic<uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  uint64_t value_;
};

}  // namespace mp::detail

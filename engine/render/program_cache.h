#pragma once
// Linked GPU programs kept between runs where the driver hands them back
// (glGetProgramBinary), so a start does not compile what the last one did.
// One file in the player's data folder, written for one driver (its vendor,
// renderer and version): a cache from another driver is started afresh, and
// a file that does not read back whole is ignored with a warning. Only a
// speed-up: every program still builds from its sources without it.
//
// Depends on: engine/core (the log) and the standard library; no GL here.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mp {

class ProgramCache {
 public:
  struct Binary {
    uint32_t format = 0;
    std::vector<uint8_t> bytes;
  };
  /// Refuses entries and files beyond these: a damaged size never asks for gigabytes.
  static constexpr size_t kMaxEntries = 4096;
  static constexpr size_t kMaxBinaryBytes = size_t(64) << 20;

  /// Reads `file` if it is there and was written for `driver`.
  ProgramCache(std::filesystem::path file, std::string driver);

  /// The key of a program: its two sources, as given to the compiler.
  static uint64_t key(std::string_view vertex, std::string_view fragment);
  const Binary* find(uint64_t key) const;
  void put(uint64_t key, Binary binary);
  /// Drops an entry the driver would not take back.
  void forget(uint64_t key);
  size_t size() const { return entries_.size(); }
  /// The keys it holds, in no order.
  std::vector<uint64_t> keys() const;
  /// Writes the file when anything changed since it was read (to a file beside
  /// it, then renamed over it, so a stop halfway leaves the old one). False on
  /// a write that failed (warned).
  bool save();

  /// Where a run keeps its cache; empty (the default) keeps none. Set before the renderer starts.
  static void setFile(std::filesystem::path file);
  static const std::filesystem::path& file();
  /// The cache programs build through, while a renderer has one open (else nullptr).
  static ProgramCache* active();
  static void setActive(ProgramCache* cache);

 private:
  std::filesystem::path file_;
  std::string driver_;
  std::unordered_map<uint64_t, Binary> entries_;
  bool changed_ = false;
};

}  // namespace mp

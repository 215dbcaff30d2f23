#pragma once
// The static face of the preference store for game code: Prefs::getInt("coins").
// Forwards to the store the engine binds at start-up; the store unbinds itself
// when it goes away, so the facade never reaches a dead store.
//
// With nothing bound, reads return their defaults and writes are dropped; the
// first such use warns once on standard error (again after the next bind).
// Main thread only, like the store.

#include <cstdint>
#include <string_view>

namespace mp {

class PrefStore;

class Prefs {
 public:
  /// Makes `store` the current store; nullptr unbinds.
  static void bind(PrefStore* store);
  /// The current store, or nullptr.
  [[nodiscard]] static PrefStore* bound();

  [[nodiscard]] static std::int32_t getInt(std::string_view key, std::int32_t fallback = 0);
  [[nodiscard]] static float getFloat(std::string_view key, float fallback = 0.0f);
  [[nodiscard]] static bool hasKey(std::string_view key);
  static void setInt(std::string_view key, std::int32_t value);
  static void setFloat(std::string_view key, float value);
  static void deleteAll();
};

}  // namespace mp

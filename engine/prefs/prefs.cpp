/*
 * Forwards each static call to whichever store bind() was last given. The reads and writes first
 * ask target() for the current store; a nullptr from it becomes the fallback, false or a dropped
 * write in the caller. The pointer and the warning flag are plain globals without a lock, and the
 * store is not owned here.
 */
#include "engine/prefs/prefs.h"

#include "engine/prefs/pref_store.h"

#include <iostream>

namespace mp {

namespace {

PrefStore* current = nullptr;
bool warnedUnbound = false;

/// The bound store, or nullptr after warning (once) that the call goes nowhere.
PrefStore* target(std::string_view operation, std::string_view key, bool keyed = true) {
  if (current == nullptr && !warnedUnbound) {
    warnedUnbound = true;
    std::cerr << "motorpool: warning: prefs: " << operation << '(';
    if (keyed) std::cerr << '"' << key << '"';
    std::cerr << ") with no store bound; reads give defaults and writes are dropped until one is\n";
  }
  return current;
}

}  // namespace

void Prefs::bind(PrefStore* store) {
  current = store;
  // Unbinding leaves the flag alone, so after a warning, bind(nullptr) and further reads stay
  // quiet until a real store has been bound.
  if (store != nullptr) warnedUnbound = false;
}

PrefStore* Prefs::bound() { return current; }

std::int32_t Prefs::getInt(std::string_view key, std::int32_t fallback) {
  PrefStore* store = target("getInt", key);
  return store != nullptr ? store->getInt(key, fallback) : fallback;
}

float Prefs::getFloat(std::string_view key, float fallback) {
  PrefStore* store = target("getFloat", key);
  return store != nullptr ? store->getFloat(key, fallback) : fallback;
}

bool Prefs::hasKey(std::string_view key) {
  PrefStore* store = target("hasKey", key);
  return store != nullptr && store->hasKey(key);
}

void Prefs::setInt(std::string_view key, std::int32_t value) {
  if (PrefStore* store = target("setInt", key)) store->setInt(key, value);
}

void Prefs::setFloat(std::string_view key, float value) {
  if (PrefStore* store = target("setFloat", key)) store->setFloat(key, value);
}

void Prefs::deleteAll() {
  if (PrefStore* store = target("deleteAll", {}, false)) store->deleteAll();
}

}  // namespace mp

// The preference store's open path: any bytes as a store file, opened both as
// a path given by hand (never changed when refused or from a newer version, no
// side files) and as the default store (a damaged file moved aside byte for
// byte); a store that opens takes a write and a flush.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "engine/prefs/pref_store.h"
#include "fuzz_support.h"

namespace {
std::string contents(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {(std::istreambuf_iterator<char>(in)), {}};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mp;
  namespace fs = std::filesystem;
  static bool once = [] {
    std::cerr.setstate(std::ios::failbit);  // the store's warnings, thousands of times
    return true;
  }();
  (void)once;
  const fs::path dir = fuzz::scratch() / "prefs";
  fs::remove_all(dir);
  const fs::path file = dir / "prefs.db";
  const auto bytes = fuzz::asText(data, size);
  fuzz::writeFile(file, bytes);
  {
    std::string refusal;
    auto given = PrefStore::openGiven(file, refusal);
    if (!given) {
      // Refused: the user's file is exactly as it was, and nothing was moved.
      if (contents(file) != bytes) std::abort();
      if (std::distance(fs::directory_iterator(dir), fs::directory_iterator()) != 1) std::abort();
    } else if (given->saving() == PrefSaving::NewerVersion) {
      // A newer game's store is shown, never written: not even side files.
      given->setInt("fuzz", 1);
      (void)given->flush();
      given.reset();
      if (contents(file) != bytes) std::abort();
      if (std::distance(fs::directory_iterator(dir), fs::directory_iterator()) != 1) std::abort();
    } else {
      given->setInt("fuzz", 1);
      (void)given->flush();
    }
  }
  fuzz::writeFile(file, bytes);
  fs::remove(dir / "prefs.db-wal");
  fs::remove(dir / "prefs.db-shm");
  {
    auto store = PrefStore::openFile(file);
    store->setFloat("fuzz", 2.5f);
    (void)store->flush();
  }
  // A file moved aside as damaged is kept exactly as it was found.
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("prefs.db.damaged-") && !name.ends_with("-wal") && !name.ends_with("-shm") &&
        contents(entry.path()) != bytes) {
      std::abort();
    }
  }
  return 0;
}

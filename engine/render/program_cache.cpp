/*
 * Keeps linked program binaries in memory, keyed by a hash of their sources, and mirrors them in
 * one checksummed file. The constructor loads that file, and leaves the map empty when a check
 * fails or another driver wrote it. After that put() and forget() touch memory alone and set
 * changed_; nothing reaches the disk until save(). The constructor reads field by field what
 * save() writes, so a change of layout must be made in both.
 */
#include "engine/render/program_cache.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/log.h"

namespace mp {

namespace {

// Compared whole on loading, digit included: changing it when the layout changes makes files in
// the old layout be ignored and rewritten.
constexpr char kMagic[8] = {'m', 'p', 'p', 'r', 'o', 'g', '1', '\n'};

std::filesystem::path gFile;
// Borrowed, not owned: it must be cleared before the cache it points to is destroyed, as
// RenderDevice's destructor does.
ProgramCache* gActive = nullptr;

// FNV-1a, 64 bits: stable between runs and builds, unlike std::hash.
uint64_t fnv(std::string_view bytes, uint64_t h = 14695981039346656037ull) {
  // Unsigned, so bytes from 128 up do not sign-extend into the hash. Passing an earlier result as
  // h continues it: hashing "b" from the hash of "a" equals hashing "ab".
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

/// Reads little pieces off a byte buffer; any read past the end marks it short.
struct Reader {
  // A reference, so the buffer must outlive the reader and every view that bytes() returns.
  const std::string& data;
  size_t at = 0;
  bool shortRead = false;
  template <class T>
  T get() {
    T v{};
    // Subtracting cannot wrap, since at never passes the end; at + n > size could overflow for a
    // huge n.
    if (data.size() - at < sizeof v) {
      shortRead = true;
      at = data.size();
      return v;
    }
    // Copied rather than cast, because at may be unaligned: a driver text of 5 bytes puts the
    // count at offset 17.
    std::memcpy(&v, data.data() + at, sizeof v);
    at += sizeof v;
    return v;
  }
  std::string_view bytes(size_t n) {
    if (data.size() - at < n) {
      shortRead = true;
      at = data.size();
      return {};
    }
    std::string_view v(data.data() + at, n);
    at += n;
    return v;
  }
};

template <class T>
void append(std::string& out, T v) {
  // Raw bytes in the machine's own byte order. Values go out one at a time, so no struct padding
  // reaches the file.
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

ProgramCache::ProgramCache(std::filesystem::path file, std::string driver)
    : file_(std::move(file)), driver_(std::move(driver)) {
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;  // none yet
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto damaged = [&](const char* what) {
    Log::warnf("program cache {}: {}; ignored, the programs build from their sources", file_.string(), what);
    entries_.clear();
    changed_ = true;  // written anew at the next save
  };
  // Layout: magic, driver (u32 length, text), count (u32), entries (u64 key,
  // u32 format, u32 length, bytes), then an FNV-1a checksum of all before it.
  if (data.size() < sizeof kMagic + 8 || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0) {
    damaged("not a program cache of this version");
    return;
  }
  // Cannot wrap: the check above asks for at least 16 bytes, 8 of magic and 8 of checksum.
  const size_t body = data.size() - sizeof(uint64_t);
  uint64_t sum = 0;
  std::memcpy(&sum, data.data() + body, sizeof sum);
  if (fnv(std::string_view(data.data(), body)) != sum) {
    damaged("damaged (its checksum does not match)");
    return;
  }
  // Without the checksum, so a well-formed file ends exactly where the reader does.
  const std::string content = data.substr(0, body);
  Reader r{content, sizeof kMagic};
  const auto driverLength = r.get<uint32_t>();
  const std::string_view writtenFor = r.bytes(driverLength);
  if (r.shortRead) {
    damaged("cut short");
    return;
  }
  if (writtenFor != driver_) {
    changed_ = true;  // another driver's programs: none of them would load here
    return;
  }
  const auto count = r.get<uint32_t>();
  if (count > kMaxEntries) {
    damaged("more entries than a cache holds");
    return;
  }
  // Stops at the first short read, so a false count cannot keep it looping. A half-read entry may
  // get into the map, but the check after the loop clears it.
  for (uint32_t i = 0; i < count && !r.shortRead; ++i) {
    const auto k = r.get<uint64_t>();
    Binary b;
    b.format = r.get<uint32_t>();
    const auto length = r.get<uint32_t>();
    if (length > kMaxBinaryBytes) {
      damaged("an entry larger than a program");
      return;
    }
    const std::string_view bytes = r.bytes(length);
    b.bytes.assign(bytes.begin(), bytes.end());
    entries_[k] = std::move(b);
  }
  if (r.shortRead || r.at != content.size()) {
    damaged("cut short or padded");
    return;
  }
}

uint64_t ProgramCache::key(std::string_view vertex, std::string_view fragment) {
  // The length between them keeps ("ab", "c") and ("a", "bc") apart.
  const uint64_t n = vertex.size();
  return fnv(fragment, fnv(std::string_view(reinterpret_cast<const char*>(&n), sizeof n), fnv(vertex)));
}

const ProgramCache::Binary* ProgramCache::find(uint64_t k) const {
  auto it = entries_.find(k);
  // The pointer stays good while other entries are added, but not once this one is forgotten.
  return it == entries_.end() ? nullptr : &it->second;
}

std::vector<uint64_t> ProgramCache::keys() const {
  std::vector<uint64_t> out;
  out.reserve(entries_.size());
  for (const auto& [k, b] : entries_) out.push_back(k);
  return out;
}

void ProgramCache::put(uint64_t k, Binary binary) {
  // An empty binary is what Program::build passes when the driver returned none; storing it would
  // only bring a refused load next time.
  if (binary.bytes.empty() || binary.bytes.size() > kMaxBinaryBytes) return;
  // A full cache turns new keys away but still replaces the binary of a key it holds.
  if (entries_.size() >= kMaxEntries && !entries_.contains(k)) return;
  entries_[k] = std::move(binary);
  changed_ = true;
}

// Forgetting an absent key leaves changed_ as it was, so it causes no needless write.
void ProgramCache::forget(uint64_t k) { changed_ |= entries_.erase(k) > 0; }

bool ProgramCache::save() {
  if (!changed_ || file_.empty()) return true;
  std::string out(kMagic, sizeof kMagic);
  append(out, uint32_t(driver_.size()));
  out += driver_;
  append(out, uint32_t(entries_.size()));
  for (const auto& [k, b] : entries_) {
    append(out, k);
    append(out, b.format);
    append(out, uint32_t(b.bytes.size()));
    out.append(reinterpret_cast<const char*>(b.bytes.data()), b.bytes.size());
  }
  // The hash is taken before append() adds to out, so it covers everything but itself.
  append(out, fnv(out));
  std::error_code ec;
  // A failure here is not checked, as opening the file below then fails and is reported.
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  std::filesystem::path temp = file_;
  temp += ".new";
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    f.write(out.data(), std::streamsize(out.size()));
    // Closed before the test, so an error in flushing the last buffered bytes is caught too.
    f.close();
    if (!f) {
      Log::warnf("program cache {}: cannot be written; the next start builds its programs again", file_.string());
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, file_, ec);
  if (ec) {
    Log::warnf("program cache {}: cannot be replaced ({}); the next start builds its programs again", file_.string(),
               ec.message());
    std::filesystem::remove(temp, ec);
    return false;
  }
  // Cleared only after the rename, so a save that failed is tried again by the next call.
  changed_ = false;
  return true;
}

void ProgramCache::setFile(std::filesystem::path file) { gFile = std::move(file); }
const std::filesystem::path& ProgramCache::file() { return gFile; }
ProgramCache* ProgramCache::active() { return gActive; }
void ProgramCache::setActive(ProgramCache* cache) { gActive = cache; }

}  // namespace mp

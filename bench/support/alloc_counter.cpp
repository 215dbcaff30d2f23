/*
 * Stands in for the C allocator and operator new of the process: each hook bumps an atomic
 * counter, then hands the request to glibc's own entry points. While attribution is on, counted()
 * also walks the call stack, matches each frame against a table of code ranges, and adds to a
 * total per source and to a fixed hash table of call sites. startAttribution() fills the range
 * table, so it has to run before the walk can place a frame. The bookkeeping lives in static
 * arrays and atomics, because allocating here would re-enter the hooks.
 */
#include "bench/support/alloc_counter.h"

#include <execinfo.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
// glibc's allocator under its second names; calling malloc by its plain name from a hook would
// land in the hook again.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

// Every function an allocation passes through here lies in one section, so the
// stack walk knows which frames are the counter's own.
#define MP_HOOK __attribute__((section("mp_alloc_hooks"), noinline))
// The linker defines these two bounds by itself, but only for a section whose name is a valid C
// identifier, so the name must not gain a dot.
extern "C" const char __start_mp_alloc_hooks[], __stop_mp_alloc_hooks[];

namespace {
using mp::bench::AllocSource;

std::atomic<std::uint64_t> gMallocs{0}, gNews{0}, gFrees{0};

// What a library is to the stack walk.
enum class Kind : std::uint8_t { Ours, Driver, ThirdParty, Runtime };
struct Range {
  std::uintptr_t lo, hi;
  Kind kind;
};
constexpr int kMaxRanges = 1024;
Range gRanges[kMaxRanges];
int gRangeCount = 0;
std::atomic<bool> gAttributing{false};
// Indexed by AllocSource; allocSources() relies on the same order.
std::atomic<std::uint64_t> gBySource[4];
// Set while this thread walks its stack: an allocation made by the walk is still counted, but not
// attributed, which would recurse.
thread_local bool tWalking = false;

constexpr int kMaxSites = 512;
struct SiteSlot {
  // For example pc 0x401234 from Driver (1) is stored as 0x10048D1; shifting right by 2 and
  // masking with 3 give both back.
  std::atomic<std::uintptr_t> key{0};  ///< pc << 2 | source, 0 = free
  std::atomic<std::uint64_t> count{0};
};
SiteSlot gSites[kMaxSites];

bool has(const char* name, const char* part) { return std::strstr(name, part) != nullptr; }

// Matches the file name alone, so a directory's name cannot decide. The project's libraries match
// by prefix, the others by substring, and what matches nothing is ThirdParty.
Kind kindOf(const char* path) {
  if (!path || !*path) return Kind::Ours;  // the executable
  const char* base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  for (const char* own : {"libengine_", "libkits_", "libgame_", "libapp_", "libbench_", "libtools_"})
    if (std::strncmp(base, own, std::strlen(own)) == 0) return Kind::Ours;
  for (const char* rt : {"libc.so", "libstdc++", "libgcc_s", "libm.so", "ld-linux", "linux-vdso", "libpthread", "libdl.so"})
    if (has(base, rt)) return Kind::Runtime;
  for (const char* gl : {"_dri.so", "libgallium", "libLLVM", "libGLX", "libGL.so", "libGLdispatch", "libglapi", "libEGL", "libepoxy"})
    if (has(base, gl)) return Kind::Driver;
  return Kind::ThirdParty;
}

// Keeps only executable segments, since return addresses point into code. Returning 0 lets
// dl_iterate_phdr go on to the next library; once the table is full, further segments are left
// out.
int addRanges(dl_phdr_info* info, size_t, void*) {
  Kind kind = kindOf(info->dlpi_name);
  for (int i = 0; i < info->dlpi_phnum && gRangeCount < kMaxRanges; ++i) {
    const auto& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
    std::uintptr_t lo = info->dlpi_addr + ph.p_vaddr;
    gRanges[gRangeCount++] = {lo, lo + ph.p_memsz, kind};
  }
  return 0;
}

MP_HOOK bool kindAt(std::uintptr_t pc, Kind& kind) {
  for (int i = 0; i < gRangeCount; ++i)
    if (pc >= gRanges[i].lo && pc < gRanges[i].hi) {
      kind = gRanges[i].kind;
      return true;
    }
  return false;
}

MP_HOOK void noteSite(std::uintptr_t pc, AllocSource source) {
  std::uintptr_t key = (pc << 2) | std::uintptr_t(source);  // never 0: a source of ours comes with its frame
  // Linear probing from a slot picked by the address: 0x401234 >> 4 is 0x40123, which modulo 512
  // is slot 291. If all slots hold other keys, the site is dropped, though its source total has
  // already counted it.
  std::size_t at = (pc >> 4) % kMaxSites;
  for (int probe = 0; probe < kMaxSites; ++probe, at = (at + 1) % kMaxSites) {
    std::uintptr_t seen = gSites[at].key.load(std::memory_order_acquire);
    // When another thread takes the slot first, the failed exchange loads its key into seen, so
    // the test below still recognises the same site.
    if (seen == 0 && gSites[at].key.compare_exchange_strong(seen, key)) seen = key;
    if (seen == key) {
      gSites[at].count.fetch_add(1, std::memory_order_relaxed);
      return;
    }
  }
}

// Puts one allocation down to a source: the innermost frame of ours or of the
// driver decides; the counter's own frames and the runtimes are looked through,
// and so are other libraries, unless nothing of ours or the driver's follows.
MP_HOOK void attribute() {
  if (!gAttributing.load(std::memory_order_relaxed) || tWalking) return;
  tWalking = true;
  void* frames[48];
  int n = backtrace(frames, 48);
  AllocSource source = AllocSource::Unknown;
  bool thirdParty = false;
  std::uintptr_t site = 0;
  for (int i = 0; i < n; ++i) {
    auto pc = reinterpret_cast<std::uintptr_t>(frames[i]);
    // The hooks are linked into a binary of ours, so without this skip they would count as our
    // code and end the walk at once.
    if (pc >= reinterpret_cast<std::uintptr_t>(__start_mp_alloc_hooks) &&
        pc < reinterpret_cast<std::uintptr_t>(__stop_mp_alloc_hooks))
      continue;
    Kind kind;
    if (!kindAt(pc, kind) || kind == Kind::Runtime) continue;
    if (kind == Kind::ThirdParty) {
      thirdParty = true;
      continue;
    }
    // Decided once: after a driver frame the walk goes on only to find the site. With a
    // third-party frame, then one of ours, the source is Other and the site is our frame.
    if (source == AllocSource::Unknown) {
      if (kind == Kind::Driver) source = AllocSource::Driver;
      else source = thirdParty ? AllocSource::Other : AllocSource::Ours;
    }
    if (kind == Kind::Ours) {  // where our code asked (for the driver: the GL call)
      site = pc;
      break;
    }
  }
  if (source == AllocSource::Unknown && thirdParty) source = AllocSource::Other;
  gBySource[int(source)].fetch_add(1, std::memory_order_relaxed);
  noteSite(site, source);
  tWalking = false;
}

// Runs before the allocation, so a request that then fails is counted too.
MP_HOOK void counted() {
  gMallocs.fetch_add(1, std::memory_order_relaxed);
  attribute();
}
}  // namespace

namespace mp::bench {
AllocCounts allocCounts() {
  return {gMallocs.load(std::memory_order_relaxed), gNews.load(std::memory_order_relaxed),
          gFrees.load(std::memory_order_relaxed)};
}

// Rebuilds the range table but leaves the totals running, so a caller measures a stretch by
// subtracting two allocSources() results. The flag goes up last, which keeps the priming walk
// unattributed.
void startAttribution() {
  gRangeCount = 0;
  dl_iterate_phdr(addRanges, nullptr);
  void* prime[4];
  (void)backtrace(prime, 4);  // the first walk loads the unwinder, which allocates
  gAttributing.store(true);
}

void stopAttribution() { gAttributing.store(false); }

AllocSources allocSources() {
  return {gBySource[0].load(), gBySource[1].load(), gBySource[2].load(), gBySource[3].load()};
}

int allocSites(AllocSite* out, int max) {
  int n = 0;
  for (auto& slot : gSites) {
    std::uintptr_t key = slot.key.load();
    if (!key || !slot.count.load()) continue;
    AllocSite site{reinterpret_cast<const void*>(key >> 2), slot.count.load(), AllocSource(key & 3)};
    if (n < max) {
      out[n++] = site;
    } else {
      auto least = std::min_element(out, out + n, [](const AllocSite& a, const AllocSite& b) { return a.count < b.count; });
      // With max 2 and counts 5, 3, 9, the 9 replaces the 3. The test of n comes first because
      // with max 0 there is no element to read.
      if (n > 0 && least->count < site.count) *least = site;
    }
  }
  std::sort(out, out + n, [](const AllocSite& a, const AllocSite& b) { return a.count > b.count; });
  return n;
}

// Empties the site table only; the totals per source go on.
void clearAllocSites() {
  for (auto& slot : gSites) {
    slot.count.store(0);
    slot.key.store(0);
  }
}
}  // namespace mp::bench

extern "C" {
MP_HOOK void* malloc(std::size_t n) {
  counted();
  return __libc_malloc(n);
}
MP_HOOK void* calloc(std::size_t n, std::size_t size) {
  counted();
  return __libc_calloc(n, size);
}
MP_HOOK void* realloc(void* p, std::size_t n) {
  if (n != 0) counted();  // realloc(p, 0) frees
  return __libc_realloc(p, n);
}
MP_HOOK void* memalign(std::size_t alignment, std::size_t n) {
  counted();
  return __libc_memalign(alignment, n);
}
MP_HOOK void* aligned_alloc(std::size_t alignment, std::size_t n) {
  counted();
  return __libc_memalign(alignment, n);
}
MP_HOOK int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
  // Rejects 24, for instance: a multiple of 8, but not a power of two. Errors are returned, and
  // *out is left alone.
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  counted();
  void* p = __libc_memalign(alignment, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void free(void* p) {
  if (p) gFrees.fetch_add(1, std::memory_order_relaxed);
  __libc_free(p);
}
}

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

MP_HOOK void* operator new(std::size_t n) {
  gNews.fetch_add(1, std::memory_order_relaxed);
  // Zero bytes become one, because malloc(0) may return null, which would be taken for failure
  // here.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
MP_HOOK void* operator new[](std::size_t n) { return operator new(n); }
MP_HOOK void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  gNews.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
MP_HOOK void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
MP_HOOK void* operator new(std::size_t n, std::align_val_t a) {
  gNews.fetch_add(1, std::memory_order_relaxed);
  void* p = nullptr;
  // Raises small alignments to a pointer's size, the least posix_memalign accepts.
  if (posix_memalign(&p, std::max(sizeof(void*), std::size_t(a)), n ? n : 1) != 0) throw std::bad_alloc();
  return p;
}
MP_HOOK void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
// All forms end in free, which also takes aligned blocks, so size and alignment can be ignored.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

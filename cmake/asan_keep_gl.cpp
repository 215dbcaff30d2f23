// Linked into programs that open a GL context under AddressSanitizer. The GL
// driver is unloaded at exit, and the leak checker then cannot say whose its
// leftover allocations were; kept loaded, they carry the driver's name and
// cmake/lsan.supp can list them without hiding any leak of ours.
#include <dlfcn.h>

#include <initializer_list>

namespace {
[[maybe_unused]] const bool kKept = [] {
  for (const char* lib : {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "libglapi.so.0",
                          "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so"})
    dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
  return true;
}();
}  // namespace

#pragma once
// Marks memory that no one may touch (a freed block kept for reuse) so that an
// address-sanitised build reports a use; other builds compile it away.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define MP_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define MP_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define MP_POISON(p, n) ((void)(p), (void)(n))
#define MP_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// Included first in every file of the browser build: the parts of C++20 that
// emscripten 3.1.6's libc++ 13 lacks, in their standard names.
#pragma once
#ifdef __cplusplus
#include <version>
#endif
#if defined(__cplusplus) && defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace std {

template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

namespace mp_compat {
// As the standard's: no leading space or plus sign, the "C" locale's point,
// result_out_of_range past the type's range.
template <class T>
from_chars_result floatFromChars(const char* first, const char* last, T& value) {
  if (first >= last || *first == '+' || *first == ' ' || (*first >= '\t' && *first <= '\r'))
    return {first, errc::invalid_argument};
  char buf[128];
  const size_t n = size_t(last - first) < sizeof buf - 1 ? size_t(last - first) : sizeof buf - 1;
  memcpy(buf, first, n);
  buf[n] = 0;
  // A hexadecimal float needs chars_format::hex, which is not offered here.
  const char* digits = buf[0] == '-' ? buf + 1 : buf;
  if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    value = 0;
    return {first + (digits - buf) + 1, errc{}};
  }
  char* end = nullptr;
  errno = 0;
  const T v = is_same_v<T, float> ? T(strtof(buf, &end)) : T(strtod(buf, &end));
  if (end == buf) return {first, errc::invalid_argument};
  const from_chars_result r{first + (end - buf), errc{}};
  if (errno == ERANGE) return {r.ptr, errc::result_out_of_range};
  value = v;
  return r;
}
}  // namespace mp_compat

inline from_chars_result from_chars(const char* first, const char* last, float& value, chars_format = chars_format::general) {
  return mp_compat::floatFromChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value, chars_format = chars_format::general) {
  return mp_compat::floatFromChars(first, last, value);
}

}  // namespace std
#endif

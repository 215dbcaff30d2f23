#pragma once
// Signed distances for drawing shapes: negative inside, positive outside, in
// the units of the coordinates; (x, y) is the point relative to the shape's
// centre (or, for a segment, in the shape's own frame). Templates so a tool
// keeps the precision its committed pictures were drawn in; the first
// argument's type sets it.

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace tools::sdf {

template <class T>
using Same = std::type_identity_t<T>;

template <class T>
T circle(T x, Same<T> y, Same<T> r) {
  return std::hypot(x, y) - r;
}

/// A box of half-sizes hx, hy; subtract a radius from it (and from the half-sizes) to round its corners.
template <class T>
T box(T x, Same<T> y, Same<T> hx, Same<T> hy) {
  T dx = std::abs(x) - hx, dy = std::abs(y) - hy;
  return std::hypot(std::max(dx, T(0)), std::max(dy, T(0))) + std::min(std::max(dx, dy), T(0));
}

/// A capsule of radius r around the segment a-b.
template <class T>
T segment(T x, Same<T> y, Same<T> ax, Same<T> ay, Same<T> bx, Same<T> by, Same<T> r) {
  T px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  T h = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), T(0), T(1));
  return std::hypot(px - dx * h, py - dy * h) - r;
}

template <class T>
T unite(T a, Same<T> b) {
  return std::min(a, b);
}
/// a without b.
template <class T>
T subtract(T a, Same<T> b) {
  return std::max(a, -b);
}
template <class T>
T intersect(T a, Same<T> b) {
  return std::max(a, b);
}

}  // namespace tools::sdf

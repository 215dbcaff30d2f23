#pragma once
// Builders for the scene, template and material JSON the content tools write:
// numbers rounded to the millimetre so files stay stable and short, vectors,
// colours, references between objects, and objects with components and
// children.

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

namespace tools {

using SceneJson = nlohmann::ordered_json;

/// What a rounded -0 is written as: each tool keeps what its committed files hold.
enum class NegativeZero { Kept, Dropped };

/// `v` to the thousandth.
inline double round3(double v, NegativeZero zero = NegativeZero::Kept) {
  double r = std::round(v * 1000.0) / 1000.0;
  return zero == NegativeZero::Dropped && r == 0 ? 0.0 : r;
}

/// [x, y, z], each to the thousandth.
inline SceneJson vec(double x, double y, double z, NegativeZero zero = NegativeZero::Kept) {
  return SceneJson::array({round3(x, zero), round3(y, zero), round3(z, zero)});
}

/// [r, g, b, a], each to the thousandth.
inline SceneJson col(double r, double g, double b, double a = 1, NegativeZero zero = NegativeZero::Kept) {
  return SceneJson::array({round3(r, zero), round3(g, zero), round3(b, zero), round3(a, zero)});
}
/// [r, g, b] when opaque, else [r, g, b, a].
inline SceneJson rgbOrRgba(double r, double g, double b, double a = 1, NegativeZero zero = NegativeZero::Kept) {
  return a == 1 ? SceneJson::array({round3(r, zero), round3(g, zero), round3(b, zero)}) : col(r, g, b, a, zero);
}

/// A reference to the object with this id in the same scene or template.
inline SceneJson refTo(const std::string& id) { return {{"ref", id}}; }

/// Appends a component to `o`; returns `o`.
inline SceneJson& addComponent(SceneJson& o, SceneJson c) {
  o["components"].push_back(std::move(c));
  return o;
}
/// Appends a child object to `parent`; returns the child as it is stored.
inline SceneJson& add(SceneJson& parent, SceneJson child) {
  parent["children"].push_back(std::move(child));
  return parent["children"].back();
}

}  // namespace tools

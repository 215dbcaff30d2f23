/*
 * Holds a surface's named properties and builds materials from JSON files. Loading reads the text,
 * parses it, then checks each key and stores its value; the first fault throws with the file and
 * the JSON pointer, so no half-filled material is returned. The main colour lives in its own field
 * but also answers to "_Color" in the property calls, and emission is worked out from the
 * properties on each call.
 */
#include "engine/render/material.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "engine/core/assets.h"
#include "engine/core/input_file.h"
#include "engine/core/text.h"

namespace mp {

// The property maps are copied, so later writes to the clone leave the source alone, while both
// keep pointing at the same textures. Cloning a clone adds the suffix again.
std::shared_ptr<Material> Material::clone() const {
  auto m = std::make_shared<Material>(*this);
  m->name = name + " (Instance)";
  return m;
}

float Material::getFloat(const std::string& n, float fallback) const {
  auto it = floats_.find(n);
  return it == floats_.end() ? fallback : it->second;
}

void Material::setFloat(const std::string& n, float value) {
  floats_[n] = value;
  ++version_;
}

Color Material::getColor(const std::string& n, Color fallback) const {
  // The main colour is never in colors_, so the fallback is not used for this name.
  if (n == "_Color") return color_;
  auto it = colors_.find(n);
  return it == colors_.end() ? fallback : it->second;
}

void Material::setColor(const std::string& n, Color value) {
  if (n == "_Color")
    color_ = value;
  else
    colors_[n] = value;
  // Goes up even when the value is unchanged.
  ++version_;
}

Vec3 Material::emission() const {
  // An "_EmissionColor" alone does not glow: it takes an "_Intensity" or a map to switch emission
  // on.
  bool has = hasProperty("_Intensity") || emissionMap_;
  if (!has) return Vec3(0);
  // Without an "_EmissionColor", a map glows in its own colours (white multiplier) and a plain
  // surface in its main colour.
  Color c = getColor("_EmissionColor", emissionMap_ ? Color(1, 1, 1, 1) : color_);
  // Negative channels are cut to 0 first, since pow of a negative base with a fractional exponent
  // is NaN.
  auto lin = [](float v) { return std::pow(std::max(v, 0.0f), 2.2f); };
  // Intensity scales after the conversion to linear: a channel of 0.5 becomes about 0.218, and
  // "_Intensity" 2 makes it about 0.435.
  return Vec3(lin(c.r), lin(c.g), lin(c.b)) * std::max(getFloat("_Intensity", 1), 0.0f);
}

// "_Color" and "_MainTex" count as present on every material, even with no texture set.
bool Material::hasProperty(const std::string& n) const {
  return n == "_Color" || n == "_MainTex" || floats_.count(n) || colors_.count(n);
}

namespace {

using Json = nlohmann::json;

[[noreturn]] void fail(const std::string& path, const std::string& ptr, const std::string& what) {
  throw AssetError(path, ptr, what);
}

Color colorOf(const std::string& path, const std::string& ptr, const Json& j) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) fail(path, ptr, "expected [r, g, b] or [r, g, b, a]");
  // Alpha stays 1 when the file gives only three numbers.
  float f[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) fail(path, ptr + "/" + std::to_string(i), "expected a number");
    // Tested as a double before narrowing: 1e39 is a valid double but too large for a float. The
    // negated comparison turns away NaN as well.
    if (!(std::fabs(j[i].get<double>()) <= FLT_MAX))
      fail(path, ptr + "/" + std::to_string(i), "beyond the range of a float");
    f[i] = j[i].get<float>();
  }
  return Color(f[0], f[1], f[2], f[3]);
}

// Names must match exactly, case included.
MaterialKind kindOf(const std::string& path, const Json& j) {
  static const std::pair<const char*, MaterialKind> kinds[] = {{"lit", MaterialKind::Lit},
                                                               {"unlit", MaterialKind::Unlit},
                                                               {"transparent", MaterialKind::Transparent},
                                                               {"particle", MaterialKind::Particle},
                                                               {"skybox", MaterialKind::Skybox}};
  if (!j.is_string()) fail(path, "/kind", "expected one of lit, unlit, transparent, particle, skybox");
  for (auto& [n, k] : kinds)
    if (j.get<std::string>() == n) return k;
  fail(path, "/kind", "unknown kind \"" + j.get<std::string>() + "\" (lit, unlit, transparent, particle, skybox)");
}

}  // namespace

std::shared_ptr<Material> Material::load(const std::string& path) {
  std::istringstream in;
  try {
    in.str(readInputFile(path));
  } catch (const InputFileError& e) {
    throw std::runtime_error("material \"" + path + "\": " + e.what());
  }
  Json j = parseAssetJson(path, in);
  if (!j.is_object()) fail(path, "", "expected an object");
  auto m = std::make_shared<Material>();
  auto slash = path.find_last_of('/');
  // The name is the part after the last slash, extension kept: "content/materials/flag.json" gives
  // "flag.json".
  m->name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  // Keys left out keep the defaults of the class; an unknown key is an error, so a misspelt one
  // does not pass unnoticed.
  for (auto& [key, value] : j.items()) {
    if (key == "kind") {
      m->kind = kindOf(path, value);
    } else if (key == "color") {
      m->color_ = colorOf(path, "/color", value);
    } else if (key == "additive") {
      if (!value.is_boolean()) fail(path, "/additive", "expected true or false");
      m->additive = value.get<bool>();
    } else if (key == "softEdges") {
      if (!value.is_boolean()) fail(path, "/softEdges", "expected true or false");
      m->softEdges = value.get<bool>();
    } else if (key == "mainTexture") {
      if (!value.is_string()) fail(path, "/mainTexture", "expected a texture path");
      try {
        m->mainTexture_ = Assets::load<Texture>(value.get<std::string>());
      } catch (std::exception& e) {
        // Rethrown so that the message points at this material's key as well as giving the
        // texture's own fault.
        fail(path, "/mainTexture", e.what());
      }
    } else if (key == "emissionMap") {
      if (!value.is_string()) fail(path, "/emissionMap", "expected a texture path");
      try {
        m->emissionMap_ = Assets::load<Texture>(value.get<std::string>());
      } catch (std::exception& e) {
        fail(path, "/emissionMap", e.what());
      }
    } else if (key == "smoothness" || key == "metallic") {
      // The type test comes first because get<float>() throws its own error, without the file's
      // name, on a non-number.
      if (!value.is_number() || value.get<float>() < 0 || value.get<float>() > 1)
        fail(path, "/" + key, "expected a number in 0..1");
      (key == "smoothness" ? m->smoothness : m->metallic) = value.get<float>();
    } else if (key == "tiling" || key == "offset") {
      if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
        fail(path, "/" + key, "expected [u, v]");
      (key == "tiling" ? m->tiling : m->offset) = Vec2(value[0].get<float>(), value[1].get<float>());
    } else if (key == "worldSpaceUv") {
      if (!value.is_boolean()) fail(path, "/worldSpaceUv", "expected true or false");
      m->worldSpaceUv = value.get<bool>();
    } else if (key == "floats") {
      if (!value.is_object()) fail(path, "/floats", "expected an object of numbers");
      for (auto& [n, f] : value.items()) {
        if (!f.is_number()) fail(path, "/floats/" + n, "expected a number");
        if (!(std::fabs(f.get<double>()) <= FLT_MAX)) fail(path, "/floats/" + n, "beyond the range of a float");
        m->floats_[n] = f.get<float>();
      }
    } else if (key == "colors") {
      if (!value.is_object()) fail(path, "/colors", "expected an object of colours");
      // Goes through setColor so that a "_Color" entry lands in the main colour. The JSON object
      // iterates in key order, so it overrides "color" wherever the two stand in the file.
      for (auto& [n, c] : value.items()) m->setColor(n, colorOf(path, "/colors/" + n, c));
    } else {
      fail(path, "/" + key, "unknown key (kind, color, mainTexture, emissionMap, floats, colors, additive, softEdges, smoothness, metallic, "
                             "tiling, offset, worldSpaceUv)");
    }
  }
  return m;
}

}  // namespace mp

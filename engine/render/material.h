#pragma once
// A material: how a surface is drawn. Kinds: lit (sun, ambient and pixel lights,
// fog, shadows), unlit (its colour and texture only), transparent (lit, alpha
// blended, no depth writes), particle (unlit, additive or blended, for
// billboards) and skybox (the sky behind everything). Named float and colour
// properties ("_Intensity", "_TintColor") are read by the game and the shaders:
// "_Color" is the main colour, "_TintColor" multiplies it, "_Intensity" scales
// emission ("_EmissionColor" x "_Intensity" x the emission map is added to lit
// colour; a map alone glows at intensity 1).
// Colours in files and on this API are as a painter picks them (sRGB); lit
// kinds light them in linear light.
//
// File (content/materials/*.json):
//   {"kind": "lit", "color": [1, 0, 0, 1], "mainTexture": "textures/flag.png",
//    "floats": {"_Intensity": 1}, "colors": {"_TintColor": [1, 1, 1, 0.5]},
//    "additive": false, "softEdges": false, "tiling": [4, 4], "offset": [0, 0], "worldSpaceUv": false,
//    "emissionMap": "textures/windows.png", "smoothness": 0.5, "metallic": 0}

#include <map>
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/creation_serial.h"
#include "engine/render/texture.h"

namespace mp {

enum class MaterialKind { Lit, Unlit, Transparent, Particle, Skybox };

class Material {
 public:
  Material() = default;
  explicit Material(MaterialKind kind, Color color = Color()) : kind(kind), color_(color) {}
  /// A copy (a renderer's own instance); its name gets " (Instance)".
  std::shared_ptr<Material> clone() const;

  /// Loads a material file; throws std::runtime_error naming the file, the JSON pointer and the fault.
  static std::shared_ptr<Material> load(const std::string& path);

  MaterialKind kind = MaterialKind::Lit;
  bool additive = false;  ///< particle and transparent kinds: add instead of blend
  /// Blended kinds: fade out towards the silhouette and both ends of the mesh's
  /// V coordinate, and on faces along its axis (caps), so a shaft of light or a
  /// beam shows no edge or end.
  bool softEdges = false;
  std::string name;
  float smoothness = 0.2f;  ///< 0 matte .. 1 polished: sharper highlight, more sky reflected
  float metallic = 0;       ///< 0 paint, plastic, glass .. 1 metal (reflections take the colour)
  Vec2 tiling{1, 1};        ///< texture repeats: uv x tiling + offset
  Vec2 offset{0, 0};
  /// UVs from world X and Z in metres (then tiling), for terrain and large
  /// ground, so a texture keeps its scale however big the mesh is.
  bool worldSpaceUv = false;

  Color color() const { return color_; }
  void setColor(Color c) { color_ = c; }
  const std::shared_ptr<Texture>& mainTexture() const { return mainTexture_; }
  void setMainTexture(std::shared_ptr<Texture> t) { mainTexture_ = std::move(t); }
  /// Emission texture (lit windows, bulbs, signs); multiplies the emission colour.
  const std::shared_ptr<Texture>& emissionMap() const { return emissionMap_; }
  void setEmissionMap(std::shared_ptr<Texture> t) {
    emissionMap_ = std::move(t);
    ++version_;
  }
  /// Emission added to the surface, linear light (black when it does not glow).
  Vec3 emission() const;

  /// Float property; `fallback` when it was never set.
  float getFloat(const std::string& name, float fallback = 0) const;
  void setFloat(const std::string& name, float value);
  /// Colour property; "_Color" is the main colour. `fallback` when never set.
  Color getColor(const std::string& name, Color fallback = Color(0, 0, 0, 0)) const;
  void setColor(const std::string& name, Color value);
  bool hasProperty(const std::string& name) const;
  const std::map<std::string, float>& floats() const { return floats_; }
  const std::map<std::string, Color>& colors() const { return colors_; }
  /// Bumped on every write, so renderers can tell a material changed.
  uint32_t version() const { return version_; }

  /// Whether this kind is drawn after opaque ones, blended.
  bool blended() const { return kind == MaterialKind::Transparent || kind == MaterialKind::Particle; }
  /// Orders materials by when they were made (a clone is made when cloned).
  uint64_t serial() const { return serial_.value(); }

 private:
  Color color_;
  std::shared_ptr<Texture> mainTexture_;
  std::shared_ptr<Texture> emissionMap_;
  std::map<std::string, float> floats_;
  std::map<std::string, Color> colors_;
  uint32_t version_ = 1;
  detail::CreationSerial serial_;
};

}  // namespace mp

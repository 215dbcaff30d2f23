#pragma once
// Quality levels 0..5, "Fastest" to "Fantastic". Each level sets what rendering
// costs: sun shadows (map size, area, soft edges), spot-light shadows,
// multisampling, the post-process edge smoothing, texture filtering, lights per object and how far
// per-layer cull distances reach. The far clip plane is never changed by quality.

#include <array>
#include <string>

namespace mp {

struct QualityLevel {
  const char* name;
  bool shadows;              ///< sun shadows drawn
  int shadowMapSize;         ///< shadow map edge, texels (power of two, 0 when off)
  float shadowDistance;      ///< metres from the camera that shadows cover
  int msaaSamples;           ///< multisample count, 1 = off
  float drawDistanceFactor;  ///< scales non-zero per-layer cull distances, 0..1
  int pixelLights;           ///< point and spot lights per object, 0..kMaxPixelLights
  bool softShadows;          ///< lights set to Soft get soft edges (else every shadow is hard)
  bool postAntiAliasing;     ///< the edge-smoothing pass over a frame no window shows (a window smooths every level's frame as it shows it)
  bool spotShadows;          ///< the strongest shadow-casting spot light casts shadows
  int anisotropy;            ///< anisotropic filtering of mipmapped textures, 1 = off (as far as the GPU goes)
};

class QualitySettings {
 public:
  static constexpr int kLevelCount = 6;
  static constexpr int kMaxPixelLights = 8;
  /// Lights a large object (a road, terrain) takes from the view's lights, so
  /// lamps light it along its length: more than any small object's budget.
  static constexpr int kMaxLargeObjectLights = 16;
  /// "Simple": shadows and post-process smoothing without multisampling, which
  /// costs tens of milliseconds at start-up on software GL; players pick higher
  /// levels in settings.
  static constexpr int kDefaultLevel = 2;

  static int qualityLevel();
  /// Sets the level. Levels outside 0..5 are refused with a warning. Without
  /// applyExpensiveChanges the multisample count stays as it is (it rebuilds
  /// render targets) until a later call applies it.
  static void setQualityLevel(int level, bool applyExpensiveChanges = true);
  static const std::array<QualityLevel, kLevelCount>& levels();
  static const QualityLevel& current();
  /// Multisample count in use (may lag the level, see setQualityLevel).
  static int antiAliasing();
  /// Index of a level by name, -1 when none has it.
  static int levelIndex(const std::string& name);
};

}  // namespace mp

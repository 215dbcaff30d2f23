#pragma once
// A light: the directional sun (shines along its object's +Z), or a point or
// spot light (headlights, brake lights) that reaches `range` metres. Lights are
// counted while their component is live; the brightest directional light is the
// sun unless RenderSettings names one.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace mp {

enum class LightType { Directional, Point, Spot };
enum class LightShadows { None, Hard, Soft };

class Light : public Behaviour {
 public:
  LightType type = LightType::Directional;
  Color color{1, 1, 1, 1};
  float intensity = 1;     ///< multiplier of colour, 0..8
  float range = 10;        ///< point and spot reach, metres
  float spotAngle = 30;    ///< full cone angle, degrees, 1..179
  /// The sun's shadows; a spot light's at the levels with spot shadows (the
  /// strongest one in view casts them).
  LightShadows shadows = LightShadows::None;

  static std::vector<Light*> allLights();
  /// Live lights without copying (entries may be stale handles): the render path.
  static const std::vector<Ref<Light>>& liveLights();
  /// The sun: RenderSettings' sun when live, else the brightest live directional light.
  static Light* sun();

  void onEnable() override;
  void onDisable() override;
};

}  // namespace mp

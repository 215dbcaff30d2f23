#pragma once
// A camera: draws the layers of its culling mask into its viewport, nearest
// depth first. Looks along its object's +Z (left-handed world: X right, Y up, Z
// forward). A per-layer cull distance of 0 means the far clip plane; objects
// farther than their layer's distance are neither drawn nor counted as visible.
// Image effects on the same object (see ImageEffect) run after it draws.

#include <array>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace mp {

enum class CameraClear { Skybox, SolidColor, Depth, Nothing };

class Camera : public Behaviour {
 public:
  static constexpr int kLayerCount = 32;

  /// Vertical field of view, degrees, 1..179, on screens of kFramedAspect or wider.
  float fieldOfView = 60;
  float nearClipPlane = 0.3f;  ///< metres, > 0
  float farClipPlane = 1000;   ///< metres; at or below the near plane nothing is drawn
  float depth = 0;             ///< draw order among cameras, lower first
  CameraClear clearFlags = CameraClear::Skybox;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
  int cullingMask = -1;        ///< bit i set: layer i is drawn
  Vec4 rect{0, 0, 1, 1};       ///< viewport, fractions of the screen: x, y, width, height
  /// Per-layer cull distances, metres; 0 = the far clip plane.
  std::array<float, kLayerCount> layerCullDistances{};
  /// Measure cull distances from the camera position (true) or along its view axis (false).
  bool layerCullSpherical = false;

  /// The first live camera tagged "MainCamera", nullptr when there is none.
  static Camera* main();
  /// Live cameras, in draw order (depth, then creation).
  static std::vector<Camera*> allCameras();
  /// The same into `out` (cleared first), reusing its storage: the render path.
  static void collectCameras(std::vector<Camera*>& out);

  /// The shape scenes are framed for: narrower viewports widen the vertical view.
  static constexpr float kFramedAspect = 16.0f / 9.0f;
  /// The vertical field of view drawn, degrees: fieldOfView, widened below kFramedAspect.
  float verticalFieldOfView() const;
  /// Width over height; the viewport's unless set with setAspect.
  float aspect() const;
  void setAspect(float aspect);
  void resetAspect() { aspectSet_ = false; }
  /// Copies up to 32 distances (fewer leave the rest 0). Negative ones read 0.
  void setLayerCullDistances(const std::vector<float>& distances);
  /// Cull distance of a layer after quality scaling, metres; layers outside 0..31 read the far plane.
  float effectiveCullDistance(int layer) const;

  Mat4 viewMatrix() const;
  Mat4 projectionMatrix() const;
  /// Viewport in screen pixels: x, y, width, height (origin bottom-left).
  Vec4 pixelRect() const;
  /// Screen pixels (origin bottom-left) and z = metres in front of the camera.
  Vec3 worldToScreenPoint(Vec3 world) const;
  Vec3 screenToWorldPoint(Vec3 screen) const;

  void onEnable() override;
  void onDisable() override;

 private:
  float aspect_ = 16.0f / 9.0f;
  bool aspectSet_ = false;
  uint64_t order_ = 0;
};

}  // namespace mp

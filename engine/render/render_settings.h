#pragma once
// Scene-wide look: the sky, ambient light, fog and the sun. A scene switch
// keeps these until the new scene sets them; content sets them with a
// SceneRenderSettings component.

#include <memory>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/render/material.h"

namespace mp {

class Light;

enum class FogMode { Linear, Exponential, ExponentialSquared };

class RenderSettings {
 public:
  /// The sky material (kind skybox: "_SkyColor", "_HorizonColor", "_GroundColor",
  /// or a main texture read as a panorama); none draws the camera's clear colour.
  static std::shared_ptr<Material> skybox;
  static Color ambientLight;  ///< added to every lit surface (picked as sRGB, lit in linear light)
  /// Scales the scene's linear light before it is mapped to the screen: one
  /// setting per scene (night scenes may raise it), 0.1..8.
  static float exposure;
  static bool fog;
  static Color fogColor;
  static FogMode fogMode;
  static float fogDensity;        ///< exponential modes, per metre, 0..1
  static float fogStartDistance;  ///< linear mode, metres
  static float fogEndDistance;    ///< linear mode, metres
  /// The sun; nullptr clears it (the brightest directional light is used then).
  static void setSun(Light* light);
  static Light* sun();

  /// How much the sky reads as night, 0 (day) to 1, from the sky material's
  /// "_SkyColor": the sky draws its moon and stars by it, and behaviours may
  /// take a dark sky as a night scene. 0 without a sky material.
  static float nightAmount();

  /// Back to the defaults (tests, a fresh scene).
  static void reset();
};

}  // namespace mp

#pragma once
// Bloom: bright parts of a camera's image (lamps, lit windows, headlights, the
// sun on chrome) bleed light into their surroundings. An image effect on the
// camera's object: enabling or disabling the component turns it on or off.
//
// Steps, each a full-screen pass: a bright-pass that keeps what lies above
// `threshold` (with a soft knee) while shrinking the image by `downsample` in
// each direction; a separable blur (horizontal, then vertical) at that size;
// and an add of the blurred light, times `intensity`, over the image. At the
// default quarter size it costs about a twelfth of a full-size pass per step,
// cheap enough for the quality levels a phone runs (3 and below).
// Known limit: the frame is 8-bit, so the bright-pass sees light after tone
// mapping; very bright and merely bright read alike above the threshold.

#include "engine/render/image_effect.h"

namespace mp {

class Bloom : public ImageEffect {
 public:
  float threshold = 0.75f;  ///< display brightness (0..1) where blooming starts
  float softKnee = 0.25f;   ///< 0..1: how gradually light above the threshold starts to bloom
  float intensity = 0.8f;   ///< strength of the added light, 0..4
  float radius = 1.25f;      ///< blur spread, in texels of the reduced image, 0.25..4
  int downsample = 4;       ///< reduction of the bright image in each direction, 1..8

  void renderImage(const ImageEffectContext& ctx) override;
  void onDestroy() override;

  /// Registers "Bloom" with the type registry (once; later calls do nothing).
  static void registerType();

 private:
  bool prepare(int w, int h);
  void releaseGl();
  unsigned bright_ = 0, blur_ = 0, combine_ = 0;
  EffectTarget a_, b_;
  uint64_t context_ = 0;
  bool failed_ = false;
};

}  // namespace mp

#pragma once
// The truck level's follow camera: the kit's chase rig plus the level's start
// routine. At the end of the first frame it takes the truck tagged "Player",
// applies the "Resolution" setting (full screen), gives the main camera a
// 16:9 aspect and handles the reload marker "Loaded": a scene entered while
// the marker is not 3 is loaded once more at once (marker 3), and that second
// load sets 7 and plays on.

#include "kits/truckkit/chase_camera.h"

namespace game {

class LevelFollowCamera : public mp::ChaseCamera {
 public:
  void start() override;
  static void registerType();

  /// The screen size a "Resolution" value asks for; false for values that change nothing.
  static bool resolutionFor(int setting, int& width, int& height);

 private:
  mp::Routine StartRoutine();
  /// Puts the drawing size at the stored "Resolution" and the camera at the window's shape.
  static void applyResolution();
};

}  // namespace game

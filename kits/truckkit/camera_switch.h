#pragma once
// The kit's camera switch: a list of cameras of which one is live at a time.
// nextCamera() advances, wrapping from the last to the first, and selects it:
// that camera is enabled and every other one in the list disabled.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"

namespace mp {

class Camera;

class CameraSwitch : public Behaviour {
 public:
  std::vector<Ref<Camera>> cameras;
  int index = 0;  ///< the selected camera

  void nextCamera();
  /// Enables camera i of the list and disables the others; out of range does nothing.
  void select(int i);
  void start() override { select(index); }
  static void registerType();
};

}  // namespace mp

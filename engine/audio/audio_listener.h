#pragma once
// The ears of the scene: 3D sources are heard from this object's position,
// panned by its right vector. The first enabled listener counts; without one,
// 3D sources sound as if at the listener. The master volume is global (it is
// not a field of any listener) and applies to every source.

#include <vector>

#include "engine/core/component.h"

namespace mp {

class AudioListener : public Component {
 public:
  ~AudioListener() override;

  /// Master volume, 0..1 (1 at start).
  static float volume();
  /// Sets the master volume, held to 0..1; a value that is not a number is refused with a warning.
  static void setVolume(float v);
  /// The listener in use (the first enabled one), or nullptr.
  static AudioListener* current();

  void onEnable() override;
  void onDisable() override;
};

}  // namespace mp

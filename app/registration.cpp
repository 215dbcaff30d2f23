#include "app/registration.h"

#include "engine/audio/audio_types.h"

namespace mp::app {

void registerAllTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  registerAudioTypes();
}

}  // namespace mp::app

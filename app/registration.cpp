#include "app/registration.h"

#include "app/physics_demo.h"
#include "engine/anim/anim_types.h"
#include "engine/audio/audio_types.h"
#include "engine/physics/physics_types.h"

namespace mp::app {

void registerAllTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  registerPhysicsTypes();
  registerAnimTypes();
  registerAudioTypes();
  DemoDriver::registerType();
  DemoGate::registerType();
}

}  // namespace mp::app

#include "app/registration.h"

namespace mp::app {

void registerAllTypes() {
  static bool done = false;
  if (done) return;
  done = true;
}

}  // namespace mp::app

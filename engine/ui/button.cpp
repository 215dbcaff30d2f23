/*
 * Clicks from code and from the pointer share press(), which does nothing unless the button is
 * interactable.
 */
#include "engine/ui/button.h"

namespace mp {

void Button::press() {
  if (!isInteractable()) return;
  onClick.invoke();
}

}  // namespace mp

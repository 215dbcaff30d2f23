/*
 * Shows the time since its own start on a label, worked out afresh every frame and formatted by
 * ItemManager::clockText. It keeps its own start time and does not read the score keeper's clock.
 */
#include "game/truck/play/timer_up.h"

#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/ui/text.h"
#include "game/truck/play/item_manager.h"

namespace game {

using namespace mp;

void TimerUp::registerType() {
  TypeRegistry::global()
      .add<TimerUp>("TimerUp")
      .runtime("startTime", &TimerUp::startTime)
      .runtime("textTime", &TimerUp::textTime)
      .runtime("guiTime", &TimerUp::guiTime)
      .runtime("minutes", &TimerUp::minutes)
      .runtime("seconds", &TimerUp::seconds)
      .field("textField", &TimerUp::textField);
}

void TimerUp::start() { startTime = Time::time(); }

void TimerUp::update() {
  guiTime = Time::time() - startTime;
  // 125.7 s splits into 2 whole minutes and 5 whole seconds, shown as "02:05".
  minutes = std::floor(guiTime / 60);
  seconds = std::floor(std::fmod(guiTime, 60.0f));
  textTime = ItemManager::clockText(minutes, seconds);
  if (Text* t = textField.get()) t->text = textTime;
}

}  // namespace game

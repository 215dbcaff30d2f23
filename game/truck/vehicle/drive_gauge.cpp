/*
 * Reads the tagged truck's velocity and gear every frame and writes them to two labels as a speed
 * in km/h and a gear caption. Without a truck or a rigid body the labels keep their last text.
 */
#include "game/truck/vehicle/drive_gauge.h"

#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/text.h"
#include "game/truck/vehicle/truck_controller.h"
#include "kits/drive/units.h"
#include "kits/truckkit/kit_truck_effects.h"

namespace game {

using namespace mp;

namespace {
using drive::kKmhPerMs;
// Skips the write when the text is unchanged, as it is in most frames at steady speed.
void show(const Ref<Text>& t, const std::string& s) {
  if (Text* p = t.get(); p && p->text != s) p->setText(s);
}
}  // namespace

void DriveGauge::registerType() {
  TypeRegistry::global()
      .add<DriveGauge>("DriveGauge")
      .field("speedText", &DriveGauge::speedText)
      .field("gearText", &DriveGauge::gearText);
}

std::string DriveGauge::gearCaption(int gear, float forwardMs) {
  if (std::abs(forwardMs) < kStandingSpeed) return "N";
  if (forwardMs < 0) return "R";
  // Gears count from 0, so gear 0 is shown as "1".
  return std::to_string(gear + 1);
}

void DriveGauge::update() {
  SceneObject* truck = engine().findWithTag("Player");
  Rigidbody* body = truck ? truck->getComponent<Rigidbody>() : nullptr;
  if (!body) return;
  // The part of the velocity along the truck's nose: negative in reverse, and not raised by
  // sliding sideways.
  const float forward = glm::dot(body->velocity(), truck->forward());
  int gear = 0;
  // The game's own controller comes first, then the kit's effects; with neither, gear stays 0.
  if (auto* drive = truck->getComponent<TruckController>()) gear = drive->currentGear;
  else if (auto* fx = truck->getComponent<KitTruckEffects>()) gear = fx->gear;
  // The sign is dropped here and shows only in the caption: -5 m/s reads 18.
  show(speedText, std::to_string(int(std::lround(std::abs(forward) * kKmhPerMs))));
  show(gearText, gearCaption(gear, forward));
}

}  // namespace game

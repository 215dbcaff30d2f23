// The HUD's speed and gear of the player's truck, from either drive.

#include "engine/ui/text.h"
#include "game/truck/vehicle/drive_gauge.h"
#include "kits/truckkit/kit_truck_effects.h"
#include "tests/game/truck/truck_fixture.h"

namespace game::test {
namespace {

using namespace mp;

// Checks how the HUD turns a drive's gear and forward speed into texts, first through the static
// caption function and then on real trucks. The fixture makes the gauge and its two texts without
// naming a truck, so the gauge has to find the player's vehicle itself, whichever drive it has.
TEST(DriveGaugeCaption, StandingIsNeutralBackwardsIsReverseForwardIsTheGearFromOne) {
  struct Case {
    int gear;
    float forwardMs;
    const char* shown;
  };
  // Gears count from zero, so 7 shows as "8". Speed comes first: at 0.4 m/s gear 3 still shows
  // "N", and at -2 m/s gear 0 shows "R".
  const Case cases[] = {{0, 0, "N"}, {3, 0.4f, "N"}, {0, -2, "R"}, {0, 2, "1"}, {7, 20, "8"}};
  for (const Case& k : cases) EXPECT_EQ(DriveGauge::gearCaption(k.gear, k.forwardMs), k.shown) << k.gear << " at " << k.forwardMs;
}

class DriveGaugeTest : public TruckWorld {
 protected:
  DriveGauge* gauge = nullptr;
  void SetUp() override {
    ground();
    gauge = engine.createObject("Gauge")->addComponent<DriveGauge>();
    gauge->speedText = engine.createObject("Speed")->addComponent<Text>();
    gauge->gearText = engine.createObject("Gear")->addComponent<Text>();
  }
};

TEST_F(DriveGaugeTest, TheDrivetrainsSpeedInKmhAndItsEngagedGear) {
  TruckController* truck = drivetrainTruck();
  // Half a second lets the truck settle on its wheels before it is read as standing.
  frames(30);
  EXPECT_EQ(gauge->gearText->text, "N");
  EXPECT_EQ(gauge->speedText->text, "0");
  truck->currentGear = 2;
  truck->rigid->setVelocity(truck->object().forward() * 10.0f);
  frames(1);
  EXPECT_EQ(gauge->gearText->text, "3");
  const int kmh = std::stoi(gauge->speedText->text);
  // 10 m/s times 3.6 is 36 km/h; the margin of 2 covers what one physics frame may change.
  EXPECT_NEAR(kmh, 36, 2) << "10 m/s";
}

TEST_F(DriveGaugeTest, TheKitTrucksVirtualGear) {
  KitController* kit = kitTruck();
  auto* fx = kit->object().addComponent<KitTruckEffects>();
  frames(30);
  // Going forwards this gear would show as "2", so an "R" proves that the direction wins.
  fx->gear = 1;
  kit->object().getComponent<Rigidbody>()->setVelocity(kit->object().forward() * -3.0f);
  frames(1);
  EXPECT_EQ(gauge->gearText->text, "R");
}

}  // namespace
}  // namespace game::test

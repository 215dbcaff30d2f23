// The truck level's triggers on a real physics world: finish, items, swamp.

#include "engine/physics/box_collider.h"
#include "engine/ui/text.h"
#include "game/shared/play/level_stars.h"
#include "game/truck/play/item_manager.h"
#include "game/truck/play/truck_hints.h"
#include "game/truck/play/truck_triggers.h"
#include "tests/game/truck/truck_fixture.h"

namespace game::test {
namespace {

using namespace mp;

// Places trigger volumes, crates and trucks in a physics world and lets the simulation deliver
// most of the entries, then checks what each trigger did to the manager, the store and the
// vehicle. One helper makes a box trigger with the wanted component on it, another a loose crate
// worth 7 points. Every test starts with a ground and a manager; a test that runs several levels
// replaces the manager in between, because a finished one stays finished. Waiting loops carry a
// frame limit, so a trigger that never fires fails the test instead of hanging it.
class TriggersTest : public TruckWorld {
 protected:
  ItemManager* manager = nullptr;
  void SetUp() override {
    ground();
    manager = engine.createObject("Manager")->addComponent<ItemManager>();
  }
  // Builds a non-solid box of full size, not half extents, centred on the given point, with the
  // component under test on the same object as the collider.
  template <class T>
  T* volume(const std::string& name, Vec3 at, Vec3 size) {
    SceneObject* o = engine.createObject(name);
    o->setPosition(at);
    auto* box = o->addComponent<BoxCollider>();
    box->setSize(size);
    box->setTrigger(true);
    return o->addComponent<T>();
  }
  Rigidbody* crate(Vec3 at) {
    SceneObject* o = engine.createObject("Crate");
    // The crate carries both the "Item" tag and an Item component, which holds its points and the
    // flag that says it was just counted.
    o->setTag("Item");
    o->setPosition(at);
    o->addComponent<BoxCollider>()->setSize(Vec3(1));
    auto* rb = o->addComponent<Rigidbody>();
    rb->setMass(50);
    o->addComponent<Item>()->score = 7;
    return rb;
  }
};

TEST_F(TriggersTest, TheFinishFiresOnceStoresTheBestTimeAndFreezesTheTruckThreeSecondsLater) {
  KitController* kit = kitTruck({0, 1.2f, -10});
  Prefs::setInt("Coins", 1000);
  Prefs::setInt("LevelID", 2);
  // The volume spans z 7 to 9. The truck is 6 long and centred on z -10, so its nose starts at -7
  // and has 14 units to cover before it enters.
  auto* finish = volume<FinishTrigger>("Finish", {0, 1, 8}, {12, 4, 2});
  SceneObject* panel = engine.createObject("FinishPanel");
  panel->setActive(false);
  finish->FinishMenu = panel;
  manager->bestTime = engine.createObject("Best")->addComponent<Text>();
  manager->currentTime = engine.createObject("Current")->addComponent<Text>();
  manager->ScoreText = engine.createObject("Score")->addComponent<Text>();
  frames(2);
  kit->move(1, 0, false);
  // The limit is 1200 frames, or 20 s of simulated time.
  int steps = 0;
  while (!finish->Entered && steps++ < 60 * 20) frames(1);
  ASSERT_TRUE(finish->Entered);
  EXPECT_TRUE(panel->activeSelf());
  // The finish is worth 4300, and it must be in the store at once, not at the next periodic save.
  EXPECT_EQ(manager->TotalScore, 1000 + 4300);
  EXPECT_EQ(Prefs::getInt("Coins"), 5300);
  EXPECT_EQ(manager->ScoreText->text, "5300") << "the HUD shows the stored total with the award";
  EXPECT_EQ(Prefs::getInt("First2"), 3);
  // The store held no best time for this level, so this first run becomes the best and both texts
  // must agree.
  EXPECT_EQ(manager->bestTime->text, manager->ReadCurrentTIme());
  // 2.9 s and then 0.2 s more bracket the three-second delay: the truck still has control at 2.9 s
  // and is frozen by 3.1 s.
  seconds(2.9);
  EXPECT_TRUE(kit->canControl);
  EXPECT_FALSE(kit->object().getComponent<Rigidbody>()->isKinematic());
  seconds(0.2);
  EXPECT_FALSE(kit->canControl);
  EXPECT_TRUE(kit->object().getComponent<Rigidbody>()->isKinematic());
  // A second entry through the handler itself must not pay the 4300 again.
  finish->onTriggerEnter(*kit->object().getComponent<Collider>());
  EXPECT_EQ(manager->TotalScore, 5300) << "once only";
}

TEST_F(TriggersTest, TheFinishAwardsTheLevelsStarsAndAWorseRunKeepsTheBest) {
  Prefs::setInt("LevelID", 2);
  struct Case {
    float threeStarSeconds;
    float twoStarSeconds;
    int stored;
    const char* line;
  };
  // The run takes a few seconds: a generous level gives three, a strict one one.
  for (Case c : {Case{60, 90, 3, "STARS ***   BEST ***"}, Case{0.5f, 1, 3, "STARS *--   BEST ***"}}) {
    KitController* kit = kitTruck({0, 1.2f, -10});
    engine.createObject("Level")->addComponent<LevelStars>()->threeStarSeconds = c.threeStarSeconds;
    engine.findObjectOfType<LevelStars>()->twoStarSeconds = c.twoStarSeconds;
    auto* finish = volume<FinishTrigger>("Finish", {0, 1, 8}, {12, 4, 2});
    finish->FinishMenu = engine.createObject("FinishPanel");
    manager->starsText = engine.createObject("Stars")->addComponent<Text>();
    frames(2);
    kit->move(1, 0, false);
    for (int steps = 0; !finish->Entered && steps < 60 * 20; ++steps) frames(1);
    ASSERT_TRUE(finish->Entered);
    EXPECT_EQ(Prefs::getInt("mp.stars.truck.2"), c.stored);
    EXPECT_EQ(manager->starsText->text, c.line);
    for (auto* o : {&kit->object(), &finish->object(), &engine.findObjectOfType<LevelStars>()->object()}) engine.destroy(o);
    // The old manager is finished and would not take part in another run, so it goes, and a frame
    // passes before its successor is made.
    engine.destroy(&manager->object());
    frames(1);
    manager = engine.createObject("Manager")->addComponent<ItemManager>();
  }
}

TEST_F(TriggersTest, TheFirstLevelsHintsFollowTheDriveAndAFinishEndsThemForGood) {
  auto hintText = [](SceneObject* box) { return box->find("Text")->getComponent<Text>()->text; };
  // The first pass drives and finishes, which stores the hints as seen; the second builds the same
  // scene again and must get no hints at all.
  for (int run = 0; run < 2; ++run) {
    KitController* kit = kitTruck({0, 1.2f, -10});
    SceneObject* box = engine.createObject("First Hint");
    engine.createObject("Text", box)->addComponent<Text>();
    auto* hints = engine.createObject("Hints")->addComponent<TruckHints>();
    hints->hint = box;
    frames(2);
    if (run == 1) {
      EXPECT_EQ(hints->hints(), nullptr) << "seen once, never again";
      EXPECT_FALSE(box->activeSelf());
      break;
    }
    ASSERT_NE(hints->hints(), nullptr);
    EXPECT_EQ(hintText(box), "Hold UP to drive, LEFT and RIGHT to steer") << "the keyboard, nothing chosen in the menu";
    kit->move(1, 0, false);
    // Waits up to 10 s for the drive to carry the hints past their first step.
    for (int i = 0; i < 600 && hints->hints()->step() == FirstLevelHints::Step::Drive; ++i) frames(1);
    EXPECT_EQ(hintText(box), "Hold SPACE to brake and stop");
    EXPECT_EQ(Prefs::getInt("mp.hints.truck"), 0) << "not before the finish";
    // The hints end because the level is marked as finished, so no finish volume is needed here.
    manager->markFinished();
    frames(1);
    EXPECT_FALSE(box->activeSelf());
    EXPECT_EQ(Prefs::getInt("mp.hints.truck"), 3);
    for (auto* o : {&kit->object(), box, &hints->object()}) engine.destroy(o);
    engine.destroy(&manager->object());
    frames(1);
    manager = engine.createObject("Manager")->addComponent<ItemManager>();
  }
}

TEST_F(TriggersTest, AnItemPushedOverTheLineFinishesTheLevel) {
  // The crate starts inside the volume and drops 0.1 onto the ground, so the physics reports an
  // entry without any truck in the level.
  crate({0, 0.6f, 0});
  auto* finish = volume<FinishTrigger>("Finish", {0, 1, 0}, {4, 3, 4});
  frames(3);
  EXPECT_TRUE(finish->Entered);
}

TEST_F(TriggersTest, AnItemInAVolumeCountsOnceAndAgainOnlyAfterTenSeconds) {
  auto* zone = volume<ItemTrigger>("Zone", {0, 1, 0}, {6, 3, 6});
  Rigidbody* box = crate({0, 0.6f, 0});
  seconds(2);
  EXPECT_EQ(manager->TotalScore, 7);
  Item* item = box->object().getComponent<Item>();
  EXPECT_TRUE(item->taken);
  // Two seconds and then twelve more take the crate past its ten-second lock. The flag clears, but
  // with no new entry the score has to stay at 7.
  seconds(12);
  EXPECT_EQ(manager->TotalScore, 7) << "resting inside: no new entry";
  EXPECT_FALSE(item->taken);
  zone->onTriggerEnter(*box->object().getComponent<Collider>());
  // The first of these two calls counts and locks the crate again, the second meets the lock: 7 +
  // 7 = 14, not 21.
  zone->onTriggerEnter(*box->object().getComponent<Collider>());
  EXPECT_EQ(manager->TotalScore, 14) << "a re-entry after 10 s counts once";
}

TEST_F(TriggersTest, LeavingTheSwampRestoresTheEngineAndReleasesTheBrake) {
  for (bool kitDrive : {true, false}) {
    VehicleControl* drive = kitDrive ? static_cast<VehicleControl*>(kitTruck({0, 1.2f, -12}))
                                     : static_cast<VehicleControl*>(drivetrainTruck({0, 1.2f, -12}));
    SceneObject* truck = engine.findWithTag("Player");
    auto* swamp = volume<SwampTrigger>("Swamp", {0, 1, 0}, {14, 3, 8});
    // The full power is read before the truck gets near the swamp, as the reference for both the
    // cut and the restoring.
    float power = drive->enginePower();
    frames(2);
    auto* body = truck->getComponent<Rigidbody>();
    bool inside = false, seenInside = false;
    // The loop ends once the truck has been inside and come out again, or after 1200 frames.
    for (int i = 0; i < 60 * 20 && !(seenInside && !inside); ++i) {
      // The speed is forced anew each frame, otherwise the swamp's brake and reduced power could
      // hold the truck inside for good.
      body->setVelocity(truck->forward() * 6.0f);
      frames(1);
      inside = drive->enginePower() < power;
      if (inside) {
        seenInside = true;
        EXPECT_NEAR(drive->enginePower(), power / 3, 1e-3f);
        // The brake need not be on in every frame spent inside, but when it is, its value must be
        // 100.
        if (drive->brakingPower() > 0) {
          EXPECT_EQ(drive->brakingPower(), 100);
        }
      }
    }
    EXPECT_TRUE(seenInside) << kitDrive;
    EXPECT_NEAR(drive->enginePower(), power, 1e-3f) << kitDrive;
    EXPECT_EQ(drive->brakingPower(), 0) << kitDrive;
    if (!kitDrive) {
      EXPECT_EQ(static_cast<TruckController*>(drive)->brakePower, 400) << "the pedal keeps its torque";
    }
    // The next pass looks its truck up by the "Player" tag, so this one must be gone by then.
    engine.destroy(truck);
    engine.destroy(&swamp->object());
    frames(1);
  }
}

}  // namespace
}  // namespace game::test

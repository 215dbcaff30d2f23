// The level triggers with a bus body driven into them through the physics.

#include <climits>

#include "engine/anim/animator.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/particle_system.h"
#include "game/bus/play/level_triggers.h"
#include "tests/game/bus/play/level_fixture.h"

namespace game::test {
namespace {

// Puts the triggers in front of a bus that moves under real physics, so each one is set off by
// contact and not by a direct call.
class LevelTriggersTest : public LevelFixture {
 protected:
  // The body made by the latest makeBus; driveThrough pushes it, so makeBus has to come first.
  mp::Rigidbody* bus = nullptr;

  /// A floating bus body tagged "Player" at `at`, with a boarding volume.
  mp::Rigidbody* makeBus(mp::Vec3 at) {
    mp::SceneObject* root = engine.createObject("Bus");
    root->setPosition(at);
    mp::SceneObject* shell = engine.createObject("Shell", root);
    // The tag sits on the collider's object and not on the root that holds the body. A trigger
    // that checks the tag must look at the collider it touched.
    shell->setTag("Player");
    shell->addComponent<mp::BoxCollider>()->setSize({2.5f, 3, 11});
    mp::SceneObject* door = engine.createObject("Door", root);
    // The door volume spans x 0.8 to 2.8, while the shell ends at 1.25, so it sticks out of the
    // bus's side and can meet passengers who stand beside it.
    door->setLocalPosition({1.8f, 0, 3});
    auto* box = door->addComponent<mp::BoxCollider>();
    box->setSize({2, 3, 3});
    // A trigger reports contact without pushing, so passengers can walk into it.
    box->setTrigger(true);
    door->addComponent<Pickup>();
    bus = root->addComponent<mp::Rigidbody>();
    bus->setMass(11000);
    bus->setUseGravity(false);
    frames(2);  // into the world before anything pushes it
    return bus;
  }
  mp::SceneObject* triggerBox(const char* name, mp::Vec3 at, mp::Vec3 size, mp::SceneObject* parent = nullptr) {
    mp::SceneObject* o = engine.createObject(name, parent);
    o->setPosition(at);
    auto* b = o->addComponent<mp::BoxCollider>();
    b->setSize(size);
    // As a trigger it lets the bus pass through instead of blocking it.
    b->setTrigger(true);
    return o;
  }
  // With gravity off and nothing in the way the speed stays constant, so the bus covers `vz` times
  // `s`. It keeps moving afterwards, as nothing here stops it.
  void driveThrough(float vz, double s) {
    bus->setVelocity({0, 0, vz});
    seconds(s);
  }
};

TEST_F(LevelTriggersTest, TheGoalHidesItsBrandSignAndWinsWithParticles) {
  makeHud();
  // Detached and made a template, so it is not part of the running scene; the search at the end of
  // the test looks for the copy that the win places there.
  mp::SceneObject* particles = engine.createDetached("Win Particles", nullptr, false);
  particles->addComponent<mp::ParticleSystem>();
  engine.makeTemplate(particles);
  hud->winParticals.root = particles;
  mp::SceneObject* bay = engine.createObject("Bay");
  mp::SceneObject* brand = engine.createObject("Brand_3B", bay);
  triggerBox("Goal", {0, 0, 20}, {4, 4, 4}, bay)->addComponent<GameWin>();
  // A goal whose parent has no sign hides nothing.
  mp::SceneObject* other = engine.createObject("Other");
  mp::SceneObject* keep = engine.createObject("Keep", other);
  triggerBox("Goal 2", {50, 0, 0}, {4, 4, 4}, other)->addComponent<GameWin>();
  // One frame before there is a bus: the sign has to vanish when the goal starts, not when it is
  // reached.
  frames(1);
  EXPECT_FALSE(brand->activeSelf());
  EXPECT_TRUE(keep->activeSelf());
  makeBus({0, 0, 0});
  // The shell is 11 long, so its nose starts at z 5.5 and meets the goal's near face at 18 after
  // 1.25 seconds.
  driveThrough(10, 3);
  EXPECT_EQ(log.count("Game Win"), 1);
  EXPECT_NE(engine.find("Win Particles"), nullptr) << "particles at the goal";
  EXPECT_EQ(hud->outcome(), UIManager::Outcome::Won);
}

TEST_F(LevelTriggersTest, AnObstacleTheBusHitsLosesTheLevel) {
  makeHud();
  mp::SceneObject* cone = engine.createObject("Cone");
  // The near face is at z 11.5, six units ahead of the nose, so at speed 8 the hit comes after
  // 0.75 seconds, well inside the 1.5 driven below.
  cone->setPosition({0, 0, 12});
  cone->addComponent<mp::BoxCollider>()->setSize({1, 1, 1});
  cone->addComponent<gamelose>();
  mp::SceneObject* wall = engine.createObject("Wall");  // no loss on plain walls
  wall->setPosition({30, 0, 0});
  wall->addComponent<mp::BoxCollider>()->setSize({1, 10, 10});
  frames(1);
  makeBus({0, 0, 0});
  driveThrough(8, 1.5);
  EXPECT_EQ(log.count("Fail"), 1);
  // The panel follows the "Fail" line after a delay of about a second, so the test waits that out
  // before looking.
  seconds(1.1);
  EXPECT_TRUE(losePanel->activeSelf());
}

TEST_F(LevelTriggersTest, ACoinPaysTwentyToThirtyHidesItsCoinAndPaysAgainWhenThatWasAChild) {
  makeHud();
  mp::SceneObject* coin = triggerBox("Coin", {0, 0, 10}, {2, 2, 2});
  mp::SceneObject* face = engine.createObject("Face", coin);
  auto* r = coin->addComponent<rotaer>();
  // The turn is the speed times the vector: 2 times 45 is 90 degrees a second, and 30 frames are
  // half a second, hence 45.
  r->speed = 2;
  r->der = {0, 45, 0};
  r->coin = face;
  frames(30);
  EXPECT_NEAR(coin->localEulerAngles().y, 45, 1) << "90 degrees a second, for half a second";
  makeBus({0, 0, 0});
  // In two seconds the bus moves 20 units and its tail ends at z 14.5, beyond the coin's far face
  // at 11. It has left the trigger completely, which the second entry below depends on.
  driveThrough(10, 2);
  int first = mp::Prefs::getInt("coins");
  EXPECT_GE(first, 20);
  EXPECT_LE(first, 30);
  EXPECT_FALSE(face->activeSelf());
  EXPECT_TRUE(coin->activeSelf()) << "the trigger stays";
  // Twenty units back bring the nose to z 5.5 again, so the bus passes through the whole coin a
  // second time. The hidden face must not prevent the payment.
  driveThrough(-10, 2);  // back through it: enters again
  int second = mp::Prefs::getInt("coins") - first;
  EXPECT_GE(second, 20);
  EXPECT_LE(second, 30);
}

TEST_F(LevelTriggersTest, ACoinOnABalanceAtTheTopLeavesItAtTheTop) {
  makeHud();
  // Five below the limit, while the smallest payment is 20, so whichever amount is drawn would
  // overflow.
  mp::Prefs::setInt("coins", INT_MAX - 5);
  mp::SceneObject* coin = triggerBox("Coin", {0, 0, 10}, {2, 2, 2});
  coin->addComponent<rotaer>();
  makeBus({0, 0, 0});
  driveThrough(10, 2);
  EXPECT_EQ(mp::Prefs::getInt("coins"), INT_MAX) << "20 to 30 more wrapped to a large debt";
}

TEST_F(LevelTriggersTest, APassengerStopStopsTheBusDeadAndItsPassengersWalkAndBoard) {
  makeHud();
  makeBus({0, 0, 0});
  // The stop acts on the bus that the HUD holds; the next test leaves this out and the bus drives
  // on.
  hud->currentBus = bus;
  mp::SceneObject* stop = triggerBox("Stop", {0, 0, 14}, {4, 4, 2});
  mp::SceneObject* ray = engine.createObject("God Ray", stop);
  auto* anim = stop->addComponent<CahrAnim>();
  anim->godRay = ray;
  std::vector<mp::SceneObject*> people;
  mp::SceneObject* target = engine.createObject("Door Spot");
  // The nose meets the stop's near face at z 13 when the bus's centre is at 7.5. The door sits 3
  // further forward, which gives 10.5.
  target->setPosition({1.8f, 0, 10.5f});  // where the door will be
  for (int i = 0; i < 2; ++i) {
    mp::SceneObject* p = engine.createObject("Passenger " + std::to_string(i));
    p->setTag("Char");
    p->setPosition({5.0f + float(i), 0, 15});
    // A floating body (no gravity, clear of the ground) so the bus's boarding volume notices it.
    auto* chest = p->addComponent<mp::SphereCollider>();
    // The chest spans heights 0.8 to 1.4, inside the door volume, which reaches up to 1.5.
    chest->setCenter({0, 1.1f, 0});
    chest->setRadius(0.3f);
    p->addComponent<mp::Rigidbody>()->setUseGravity(false);
    auto* a = p->addComponent<mp::Animator>();
    mp::AnimatorState idle, walk;
    idle.name = "idle";
    walk.name = "walk";
    // The first passenger has about 5.5 units to walk and the second about 6.2. At 1.5 a second
    // both arrive in little more than four seconds, inside the six allowed below.
    walk.motion = mp::AnimatorMotion::Walk;
    walk.speed = 1.5f;
    walk.target = target;
    // Idle comes first, and the check after the stop expects "walk", so it is the stop that has to
    // change the state.
    a->setStates({idle, walk});
    anim->anims.push_back(a);
    people.push_back(p);
  }
  frames(1);
  bus->setVelocity({0, 0, 6});
  // Steps one frame at a time and ends on the frame that logs the trigger, so the speed is read
  // right after the stop. The limit of 120 frames leaves room, since contact comes after about
  // 1.25 seconds.
  for (int i = 0; i < 120 && log.count("animTrigger") == 0; ++i) frames(1);
  ASSERT_EQ(log.count("animTrigger"), 1);
  EXPECT_LT(glm::length(bus->velocity()), 1e-3f) << "stopped dead";
  EXPECT_FALSE(ray->activeSelf());
  for (auto* p : people) EXPECT_EQ(p->getComponent<mp::Animator>()->currentState(), "walk");
  seconds(6);
  EXPECT_EQ(log.count("CharTrigger"), 2);
  for (auto* p : people) EXPECT_FALSE(p->activeSelf()) << p->name() << " boarded";
}

TEST_F(LevelTriggersTest, WithoutTheHudHoldingTheBusAStopDoesNotStopIt) {
  makeHud();
  makeBus({0, 0, 0});
  // The same kind of trigger as above, but hud->currentBus is never set: the line is still logged
  // and the speed stays at 6.
  triggerBox("Stop", {0, 0, 8}, {4, 4, 2})->addComponent<CahrAnim>();
  frames(1);
  driveThrough(6, 1.5);
  EXPECT_EQ(log.count("animTrigger"), 1);
  EXPECT_NEAR(bus->velocity().z, 6, 0.01f);
}

TEST_F(LevelTriggersTest, AnAnimControllerHidesItselfWhenTheBusEnters) {
  mp::SceneObject* gate = triggerBox("Gate", {0, 0, 8}, {4, 4, 2});
  gate->addComponent<animController>();
  mp::SceneObject* plain = triggerBox("Plain", {0, 0, 16}, {4, 4, 2});
  plain->addComponent<animController>();
  frames(1);
  makeBus({0, 0, 0});
  // The bus travels 9 units and its nose ends at z 14.5, past the gate's near face at 7 but half a
  // unit short of the plain one at 15. A longer drive would break the last check on that box.
  driveThrough(6, 1.5);
  EXPECT_FALSE(gate->activeSelf());
  EXPECT_TRUE(plain->activeSelf()) << "not reached yet";
  EXPECT_TRUE(log.lines.empty()) << "no HUD: triggers still run, silently";
}

}  // namespace
}  // namespace game::test

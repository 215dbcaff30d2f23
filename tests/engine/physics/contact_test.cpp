#include "physics_fixture.h"

namespace mp::test {
namespace {

class TriggerTest : public PhysicsFixture {
 protected:
  SceneObject* gate = nullptr;
  ContactLog* gateLog = nullptr;
  Rigidbody* ball = nullptr;
  ContactLog* ballLog = nullptr;

  /// A 2 m trigger at the origin and a ball 3 m to its left, no gravity.
  void SetUp() override {
    world.setGravity(Vec3(0));
    gate = staticBox("gate", {0, 0, 0}, {2, 2, 2});
    gate->getComponent<BoxCollider>()->setTrigger(true);
    gateLog = log(gate);
    SceneObject* b = engine.createObject("ball");
    b->setPosition({-3, 0, 0});
    b->addComponent<SphereCollider>()->setRadius(0.25f);
    ball = b->addComponent<Rigidbody>();
    ballLog = log(b);
    steps(1);
  }
};

TEST_F(TriggerTest, EnterOnceStayEveryStepLeaveOnce) {
  ball->setVelocity({5, 0, 0});
  steps(100);  // 10 m: through and out
  ASSERT_EQ(gateLog->count("enter"), 1);
  ASSERT_EQ(gateLog->count("exit"), 1);
  long enter = 0, exit = 0;
  std::vector<long> stays;
  for (auto& e : gateLog->entries) {
    EXPECT_EQ(e.other, "ball");
    if (e.what == "enter") enter = e.step;
    if (e.what == "exit") exit = e.step;
    if (e.what == "stay") stays.push_back(e.step);
  }
  // 0.1 m per step from x = -3, and each step tests the pose before it moves:
  // step 20 is the first to see the ball (at -1.2) overlap the gate, step 44 the
  // last (at 1.2). Bullet keeps the contact from the entry face for one more
  // pass, so the exit comes on step 46. A stay on each step in between.
  EXPECT_EQ(enter, 20);
  EXPECT_EQ(exit, 46);
  ASSERT_EQ(long(stays.size()), exit - enter - 1);
  for (size_t i = 0; i < stays.size(); ++i) EXPECT_EQ(stays[i], enter + 1 + long(i));
  // The ball's own behaviour hears the same story with the gate as the other.
  EXPECT_EQ(ballLog->count("enter"), 1);
  EXPECT_EQ(ballLog->count("exit"), 1);
  EXPECT_EQ(ballLog->entries.front().other, "gate");
}

TEST_F(TriggerTest, ABodyEasedOutWithinTheContactBreakingDistanceExitsOnTheFirstStepWithoutOverlap) {
  // 2 mm per step out through the right face: Bullet keeps the pair's contact
  // points for centimetres past the face, but there is no overlap any more.
  ball->object().setPosition({1.1f, 0, 0});
  steps(2);
  ASSERT_EQ(gateLog->count("enter"), 1);
  ball->setVelocity({0.1f, 0, 0});
  long lastOverlap = -1, exit = -1;
  for (int i = 0; i < 200 && exit < 0; ++i) {
    const float x = ball->object().position().x;  // the pose this step tests
    steps(1);
    if (x - 0.25f < 1.0f) lastOverlap = world.stepCount();
    for (auto& e : gateLog->entries)
      if (e.what == "exit") exit = e.step;
  }
  ASSERT_GT(exit, 0) << "no exit at all";
  EXPECT_EQ(exit, lastOverlap + 1) << "exit on step " << exit << ", last overlap on step " << lastOverlap;
}

TEST_F(TriggerTest, StaysWhileABodySleepsInside) {
  ball->object().setPosition({0, 0, 0});
  steps(200);  // long enough for the ball to fall asleep
  EXPECT_TRUE(ball->isSleeping());
  int before = gateLog->count("stay");
  steps(10);
  EXPECT_EQ(gateLog->count("stay"), before + 10);
}

TEST_F(TriggerTest, ASleepingBodyStillHearsATriggerThatMovesOrStartsAroundIt) {
  // Asleep inside, then the trigger is moved away by code: the body is out.
  ball->object().setPosition({0, 0, 0});
  steps(200);
  ASSERT_TRUE(ball->isSleeping());
  gate->setPosition({0, 10, 0});
  steps(3);
  EXPECT_EQ(gateLog->count("exit"), 1);
  int stays = gateLog->count("stay");
  steps(5);
  EXPECT_EQ(gateLog->count("stay"), stays) << "no stays once it has left";
  // Moved back over the sleeping body: in again, and stays while neither moves.
  gate->setPosition({0, 0, 0});
  steps(3);
  EXPECT_EQ(gateLog->count("enter"), 2);
  EXPECT_TRUE(ball->isSleeping());
  stays = gateLog->count("stay");
  steps(10);
  EXPECT_EQ(gateLog->count("stay"), stays + 10);

  // A body that enters the world asleep inside a trigger is reported there.
  SceneObject* crate = engine.createObject("crate");
  crate->setPosition({0.5f, 0, 0});
  crate->addComponent<BoxCollider>()->setSize(Vec3(0.5f));
  crate->addComponent<Rigidbody>()->setStartAsleep(true);
  steps(2);
  bool crateEntered = false;
  for (auto& e : gateLog->entries) crateEntered |= e.what == "enter" && e.other == "crate";
  EXPECT_TRUE(crateEntered);
}

TEST_F(TriggerTest, DeactivatedOrDestroyedObjectGetsNoFurtherCallbacks) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "deactivated");
    ball->object().setPosition({0, 0, 0});
    steps(3);
    ASSERT_EQ(gateLog->count("enter"), destroy ? 2 : 1);
    size_t gateSeen = gateLog->entries.size(), ballSeen = ballLog->entries.size();
    if (destroy) engine.destroy(&ball->object());
    else ball->object().setActive(false);
    steps(10);
    EXPECT_EQ(gateLog->entries.size(), gateSeen) << "no stay and no exit";
    if (destroy) continue;
    EXPECT_EQ(ballLog->entries.size(), ballSeen);
    // Coming back inside is a new entry.
    ball->object().setActive(true);
    steps(2);
    EXPECT_EQ(gateLog->count("enter"), 2);
  }
}

/// Destroys whatever enters, during the callback itself.
struct Crusher : Behaviour {
  void onTriggerEnter(Collider& c) override { engine().destroy(&c.object()); }
};

TEST_F(TriggerTest, ObjectDestroyedInACallbackHearsNothingMore) {
  gate->addComponent<Crusher>();
  std::vector<ContactLog::Entry> heard;
  ballLog->mirror = &heard;  // the log itself goes with the ball
  // The gate's behaviours come first: Crusher destroys the ball before it hears the enter.
  ball->object().setPosition({0, 0, 0});
  steps(3);
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(gateLog->count("enter"), 1);
  EXPECT_EQ(engine.find("ball"), nullptr);
}

TEST_F(TriggerTest, DisabledBehaviourIsNotCalled) {
  gateLog->setEnabled(false);
  ball->object().setPosition({0, 0, 0});
  steps(3);
  EXPECT_TRUE(gateLog->entries.empty());
  EXPECT_EQ(ballLog->count("enter"), 1);
}

TEST_F(TriggerTest, TriggerOnABodyFindsAStaticCollider) {
  // A pickup volume riding on a body notices a static object, as a bus notices a passenger.
  SceneObject* volume = engine.createObject("volume", &ball->object());
  volume->addComponent<BoxCollider>()->setTrigger(true);
  ContactLog* volumeLog = log(volume);
  staticBox("passenger", {-1.5f, 0, 3}, {0.5f, 0.5f, 0.5f});
  ball->object().setPosition({-1.5f, 0, 0});
  ball->setVelocity({0, 0, 5});
  steps(30);
  ASSERT_GE(volumeLog->count("enter"), 1);
  EXPECT_EQ(volumeLog->entries.front().other, "passenger");
  // The body's own object hears about its child trigger too.
  bool bodyHeard = false;
  for (auto& e : ballLog->entries) bodyHeard |= e.what == "enter" && e.other == "passenger";
  EXPECT_TRUE(bodyHeard);
}

using CollisionTest = PhysicsFixture;

TEST_F(CollisionTest, BeginsOnceWithTheOtherColliderAndTheApproachSpeed) {
  struct Case {
    float speed;       // m/s of the mover toward the target
    bool otherMoves;   // the target is a dynamic body coming the other way at the same speed
    float expected;    // relative speed reported
  };
  const Case cases[] = {
      {2, false, 2}, {5, false, 5}, {10, false, 10}, {20, false, 20}, {5, true, 10},
  };
  world.setGravity(Vec3(0));
  float z = 0;
  for (const Case& c : cases) {
    z += 20;
    Rigidbody* mover = dynamicBox("mover", {-3, 0, z});
    ContactLog* moverLog = log(&mover->object());
    SceneObject* target;
    Rigidbody* targetBody = nullptr;
    if (c.otherMoves) {
      targetBody = dynamicBox("target", {3, 0, z});
      target = &targetBody->object();
    } else {
      target = staticBox("target", {3, 0, z}, {1, 4, 4});
    }
    ContactLog* targetLog = log(target);
    steps(1);
    mover->setVelocity({c.speed, 0, 0});
    if (targetBody) targetBody->setVelocity({-c.speed, 0, 0});
    steps(200);  // 5 m apart: 2.5 s at the slowest
    ASSERT_EQ(moverLog->count("collision"), 1) << c.speed;
    ASSERT_EQ(targetLog->count("collision"), 1) << c.speed;
    EXPECT_EQ(moverLog->entries[0].other, "target");
    EXPECT_EQ(targetLog->entries[0].other, "mover");
    EXPECT_NEAR(moverLog->entries[0].relativeSpeed, c.expected, 0.02f * c.expected) << c.speed;
    EXPECT_NEAR(targetLog->entries[0].relativeSpeed, c.expected, 0.02f * c.expected) << c.speed;
    engine.destroy(&mover->object());
    engine.destroy(target);
    steps(1);
  }
}

TEST_F(CollisionTest, RestingContactDoesNotBeginAgain) {
  ground();
  Rigidbody* box = dynamicBox("box", {0, 2, 0});
  ContactLog* l = log(&box->object());
  steps(300);
  EXPECT_EQ(l->count("collision"), 1);
}

TEST_F(CollisionTest, LayerMatrixSeparatesLayers) {
  world.setLayerCollision(3, 0, false);
  ground();
  Rigidbody* ghost = dynamicBox("ghost", {0, 1, 0});
  ghost->object().setLayer(3);
  Rigidbody* solid = dynamicBox("solid", {5, 1, 0});
  steps(60);
  EXPECT_LT(ghost->object().position().y, -1.0f) << "layer 3 falls through layer 0";
  EXPECT_NEAR(solid->object().position().y, 0.5f, 0.03f);
  RaycastHit hit;
  EXPECT_FALSE(world.raycast({5, 5, 0}, {0, -1, 0}, 10, 1u << 3, hit)) << "mask holds only the ghost's layer";
  ASSERT_TRUE(world.raycast({5, 5, 0}, {0, -1, 0}, 10, PhysicsWorld::kAllLayers, hit));
  EXPECT_EQ(&hit.collider->object(), &solid->object());
  EXPECT_NEAR(hit.distance, 4.0f, 0.05f) << "the top of the resting box";
}

TEST_F(CollisionTest, CastsReportTheNearestColliderAndSkipTriggers) {
  staticBox("near", {0, 0, 5}, Vec3(1));
  staticBox("far", {0, 0, 10}, Vec3(1));
  SceneObject* fog = staticBox("fog", {0, 0, 2}, Vec3(1));
  fog->getComponent<BoxCollider>()->setTrigger(true);
  RaycastHit hit;
  ASSERT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, 50, PhysicsWorld::kAllLayers, hit));
  EXPECT_EQ(hit.collider->object().name(), "near");
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  ASSERT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, 50, PhysicsWorld::kAllLayers, hit, true));
  EXPECT_EQ(hit.collider->object().name(), "fog");
  EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 1}, 4, PhysicsWorld::kAllLayers, hit)) << "out of reach";
  ASSERT_TRUE(world.sphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 50, PhysicsWorld::kAllLayers, hit));
  EXPECT_EQ(hit.collider->object().name(), "near");
  EXPECT_NEAR(hit.distance, 4.0f, 0.05f);
}

}  // namespace
}  // namespace mp::test

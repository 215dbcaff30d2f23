#include <cmath>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace mp::test {
namespace {

using BodyTest = PhysicsFixture;

TEST_F(BodyTest, FallsOneFixedStepPerPhysicsStep) {
  Rigidbody* rb = dynamicBox("box", {0, 50, 0});
  steps(25);
  // Bullet integrates velocity then position: after n steps y0 - g dt^2 n(n+1)/2.
  const double dt = 0.02, n = 25;
  double expected = 50 - PhysicsWorld::kGravity * dt * dt * n * (n + 1) / 2;
  EXPECT_NEAR(rb->object().position().y, expected, 1e-3);
  EXPECT_NEAR(rb->velocity().y, -PhysicsWorld::kGravity * dt * n, 1e-3);
}

TEST_F(BodyTest, RestsOnTheGroundWithoutJitter) {
  ground();
  Rigidbody* rb = dynamicBox("box", {0, 3, 0});
  steps(150);
  float y = rb->object().position().y;
  EXPECT_NEAR(y, 0.5f, 0.02f);
  float worst = 0;
  for (int i = 0; i < 100; ++i) {
    steps(1);
    worst = std::max(worst, std::abs(rb->object().position().y - y));
  }
  EXPECT_LT(worst, 1e-3f);
  EXPECT_LT(glm::length(rb->velocity()), 0.01f);
}

TEST_F(BodyTest, KinematicBodyIsNotPushedButPushes) {
  world.setGravity(Vec3(0));
  SceneObject* wall = engine.createObject("wall");
  wall->addComponent<BoxCollider>()->setSize({1, 4, 4});
  auto* kin = wall->addComponent<Rigidbody>();
  kin->setKinematic(true);
  Rigidbody* ball = dynamicBox("ball", {-3, 0, 0}, Vec3(1), 50);
  ball->object().addComponent<ContactLog>();  // not needed for the check, exercises delivery
  steps(1);
  ball->setVelocity({10, 0, 0});
  steps(50);
  EXPECT_NEAR(glm::length(wall->position()), 0, 1e-5f);
  EXPECT_LT(ball->velocity().x, 0.0f) << "the ball bounces off";

  // Moved by code, it travels there within one step and carries that speed into contacts.
  kin->movePosition({0, 0, 2});
  steps(1);
  EXPECT_NEAR(wall->position().z, 2, 1e-4f);
  EXPECT_NEAR(kin->position().z, 2, 1e-4f);
}

TEST_F(BodyTest, KinematicSwitchesWhileRunning) {
  Rigidbody* rb = dynamicBox("box", {0, 20, 0});
  steps(10);
  rb->setKinematic(true);
  steps(1);
  float held = rb->object().position().y;
  steps(20);
  EXPECT_FLOAT_EQ(rb->object().position().y, held);
  rb->setKinematic(false);
  steps(20);
  EXPECT_LT(rb->object().position().y, held - 0.5f);
}

TEST_F(BodyTest, ZeroVelocityStopsAMovingBodyDead) {
  world.setGravity(Vec3(0));
  Rigidbody* rb = dynamicBox("box", {0, 0, 0});
  steps(1);
  rb->setVelocity({0, 0, 8});
  steps(10);
  ASSERT_GT(rb->object().position().z, 1.0f);
  rb->setVelocity(Vec3(0));
  float z = rb->object().position().z;
  steps(10);
  EXPECT_FLOAT_EQ(rb->object().position().z, z);
  EXPECT_EQ(glm::length(rb->velocity()), 0.0f);
}

TEST_F(BodyTest, ForceModesScaleAsDocumented) {
  world.setGravity(Vec3(0));
  struct Case {
    ForceMode mode;
    float expectedSpeed;  // after one step for a 4 kg body and an argument of 8
  };
  const Case cases[] = {
      {ForceMode::Force, 8.0f / 4 * 0.02f},
      {ForceMode::Acceleration, 8.0f * 0.02f},
      {ForceMode::Impulse, 8.0f / 4},
      {ForceMode::VelocityChange, 8.0f},
  };
  float x = 0;
  for (const Case& c : cases) {
    Rigidbody* rb = dynamicBox("box", {x += 10, 0, 0}, Vec3(1), 4);
    steps(1);
    rb->addForce({8, 0, 0}, c.mode);
    steps(1);
    EXPECT_NEAR(rb->velocity().x, c.expectedSpeed, 1e-4f) << int(c.mode);
  }
}

TEST_F(BodyTest, TeleportByPlacementMovesTheBody) {
  ground();
  Rigidbody* rb = dynamicBox("box", {0, 0.5f, 0});
  steps(5);
  rb->object().setPosition({10, 2, 0});
  steps(1);
  EXPECT_NEAR(rb->position().x, 10, 1e-4f);
  EXPECT_NEAR(rb->object().position().x, 10, 1e-4f);
}

TEST_F(BodyTest, ChildColliderJoinsTheAncestorBody) {
  ground();
  SceneObject* root = engine.createObject("vehicle");
  root->setPosition({0, 2, 0});
  auto* rb = root->addComponent<Rigidbody>();
  SceneObject* part = engine.createObject("part", root);
  part->setLocalPosition({0, 0, 0});
  part->addComponent<BoxCollider>()->setSize({2, 1, 2});
  steps(100);
  // The part fell with its body and rests on the ground with it.
  EXPECT_NEAR(root->position().y, 0.5f, 0.03f);
  EXPECT_EQ(part->getComponent<BoxCollider>()->attachedRigidbody(), rb);
}

// Bodies leave the world's lists in place and the gaps close before the next
// cast or step: the others keep their order and motion, the colliders of a
// body that left stay behind as static ones (one with a trigger too, which
// takes the searching path), and a body enabled again rejoins.
TEST_F(BodyTest, BodiesLeavingTheWorldLeaveTheirCollidersAndTheOthersUntouched) {
  std::vector<Rigidbody*> boxes;
  for (int i = 0; i < 5; ++i) boxes.push_back(dynamicBox("box" + std::to_string(i), {3.0f * float(i), 20, 0}));
  SceneObject* sensor = engine.createObject("sensor", &boxes[2]->object());
  sensor->addComponent<BoxCollider>()->setTrigger(true);
  steps(5);
  boxes[1]->setEnabled(false);
  boxes[2]->setEnabled(false);
  engine.destroy(&boxes[3]->object());
  RaycastHit hit;
  ASSERT_TRUE(world.raycast({3, 30, 0}, {0, -1, 0}, 50, ~0u, hit));
  EXPECT_EQ(hit.collider, boxes[1]->getComponent<BoxCollider>());
  EXPECT_EQ(hit.rigidbody, nullptr) << "its collider stays, now static";
  engine.frame(kFrame);
  EXPECT_EQ(world.bodyCount(), 2u);
  const float left = boxes[1]->object().position().y, staying = boxes[2]->object().position().y;
  const float falling0 = boxes[0]->object().position().y, falling4 = boxes[4]->object().position().y;
  steps(10);
  EXPECT_FLOAT_EQ(boxes[1]->object().position().y, left);
  EXPECT_FLOAT_EQ(boxes[2]->object().position().y, staying);
  EXPECT_LT(boxes[0]->object().position().y, falling0 - 0.1f);
  EXPECT_FLOAT_EQ(boxes[4]->object().position().y - falling4, boxes[0]->object().position().y - falling0)
      << "the bodies that stayed move alike";
  boxes[1]->setEnabled(true);
  steps(10);
  EXPECT_EQ(world.bodyCount(), 3u);
  EXPECT_LT(boxes[1]->object().position().y, left - 0.1f) << "enabled again, it falls";
  ASSERT_TRUE(world.raycast({3, 30, 0}, {0, -1, 0}, 50, ~0u, hit));
  EXPECT_EQ(hit.rigidbody, boxes[1]);
}

TEST_F(BodyTest, ManyBodiesLeavingInAnyOrderLeaveEveryOtherOneMoving) {
  // Leaving bodies are taken out of the world's list of moving bodies by their
  // place in it; a wrong place would drop a staying body from the step.
  std::vector<Rigidbody*> boxes;
  for (int i = 0; i < 40; ++i) {
    boxes.push_back(dynamicBox("box" + std::to_string(i), {3.0f * float(i % 8), 20, 3.0f * float(i / 8)}));
    if (i % 7 == 3) boxes.back()->setKinematic(true);  // kinematic ones share the list
  }
  steps(3);
  std::vector<bool> gone(boxes.size(), false);
  auto leave = [&](size_t i, bool byDestroy) {
    if (byDestroy) engine.destroy(&boxes[i]->object());
    else boxes[i]->setEnabled(false);
    gone[i] = true;
  };
  for (size_t i : {0u, 39u, 17u, 1u, 38u, 20u, 5u}) leave(i, i % 2 == 0);
  steps(2);
  for (size_t i = 7; i < 36; i += 4) leave(i, true);
  steps(2);
  boxes[1]->setEnabled(true);  // back in, at the end of the list
  gone[1] = false;
  leave(2, false);
  steps(1);
  std::vector<float> before(boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i)
    if (!gone[i]) before[i] = boxes[i]->object().position().y;
  steps(5);
  size_t staying = 0;
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (gone[i]) continue;
    ++staying;
    if (boxes[i]->isKinematic()) EXPECT_FLOAT_EQ(boxes[i]->object().position().y, before[i]) << i;
    else EXPECT_LT(boxes[i]->object().position().y, before[i] - 0.05f) << i << " stopped moving";
  }
  EXPECT_EQ(world.bodyCount(), staying);
  engine.requestSceneSwitch("Empty", [](Engine&) { return true; });
  engine.frame(kFrame);
  EXPECT_EQ(world.bodyCount(), 0u);
}

TEST_F(BodyTest, InterpolatedBodyIsDrawnBetweenSteps) {
  world.setGravity(Vec3(0));
  Rigidbody* rb = dynamicBox("box", {0, 0, 0});
  rb->setInterpolate(true);
  steps(1);
  rb->setVelocity({0, 0, 10});
  steps(3);
  // Drawn between the previous and the current step pose, never ahead of the physics.
  for (int i = 0; i < 10; ++i) {
    engine.frame(kFrame);
    float drawn = rb->object().position().z, physics = rb->position().z;
    EXPECT_LE(drawn, physics + 1e-5f);
    EXPECT_GE(drawn, physics - 10 * 0.02f - 1e-5f);
  }
}

}  // namespace
}  // namespace mp::test

namespace mp::test {
namespace {

TEST_F(BodyTest, ABodyThatStartsAsleepWaitsUntilSomethingReachesIt) {
  ground();
  Rigidbody* crate = dynamicBox("crate", {0, 0.5f, 0});
  crate->setStartAsleep(true);
  Rigidbody* hovering = dynamicBox("hovering", {5, 2, 0});
  hovering->setStartAsleep(true);
  Rigidbody* pushed = dynamicBox("pushed", {-5, 0.5f, 0});
  pushed->setStartAsleep(true);
  steps(10);
  EXPECT_TRUE(crate->isSleeping());
  EXPECT_TRUE(hovering->isSleeping());
  EXPECT_FLOAT_EQ(hovering->object().position().y, 2) << "asleep, it does not fall";

  // A box dropped on it wakes it; a force wakes the other; both then move as any body.
  dynamicBox("dropped", {0, 3, 0});
  pushed->addForce({0, 0, 500}, ForceMode::Impulse);
  bool woke = false;
  for (int i = 0; i < 60; ++i) {
    steps(1);
    woke |= !crate->isSleeping();
  }
  EXPECT_TRUE(woke) << "the dropped box reached the crate";
  EXPECT_GT(pushed->object().position().z, 1);
  EXPECT_TRUE(hovering->isSleeping());
  steps(300);
  EXPECT_TRUE(crate->isSleeping()) << "and it settles again";
  EXPECT_NEAR(crate->object().position().y, 0.5f, 0.02f);
}

TEST_F(BodyTest, FrictionAndSleepDelayAreTheBodysOwn) {
  ground();
  struct Case {
    float friction, sleepDelay;
    float slide;      ///< metres from 5 m/s with g = 9.81: v^2 / (2 g * friction * 0.5)
    float asleepBy;   ///< seconds at rest
  };
  for (Case c : {Case{0.5f, Rigidbody::kLongestSleepDelay, 5.1f, 2.0f}, Case{1.0f, 0.4f, 2.55f, 0.4f}}) {
    SCOPED_TRACE(c.friction);
    Rigidbody* rb = dynamicBox("slider", {0, 0.5f, 0}, Vec3(1), 60);
    rb->setFriction(c.friction);
    rb->setSleepDelay(c.sleepDelay);
    steps(25);
    rb->setVelocity({0, 0, 5});
    int moving = 0;
    while (glm::length(rb->velocity()) > 0.01f && moving < 500) steps(1), ++moving;
    EXPECT_NEAR(rb->object().position().z, c.slide, 0.25f * c.slide);
    // Asleep no sooner than its delay, and within two steps after.
    steps(long(c.asleepBy / 0.02f) - 5);
    EXPECT_FALSE(rb->isSleeping());
    steps(8);
    EXPECT_TRUE(rb->isSleeping());
    engine.destroy(&rb->object());
    steps(1);
  }
}

TEST(WorldLifetime, WorldDestroyedBeforeTheEngineLeavesNoDanglingBodies) {
  registerPhysicsTypes();
  Engine e;
  {
    PhysicsWorld w;
    e.addSystem(&w);
    SceneObject* o = e.createObject("box");
    o->addComponent<BoxCollider>();
    Rigidbody* rb = o->addComponent<Rigidbody>();
    for (int i = 0; i < 5; ++i) e.frame(kFrame);
    EXPECT_TRUE(rb->inWorld());
  }
  // The world is gone: its components are out of it, and the engine runs and dies cleanly.
  for (int i = 0; i < 5; ++i) e.frame(kFrame);
  auto* rb = e.find("box")->getComponent<Rigidbody>();
  EXPECT_FALSE(rb->inWorld());
  rb->setVelocity({1, 0, 0});
  EXPECT_EQ(rb->velocity(), Vec3(0));
}

}  // namespace
}  // namespace mp::test

namespace mp::test {
namespace {

class ReparentTest : public PhysicsFixture {};

TEST_F(ReparentTest, AColliderMovedUnderAnotherBodyJoinsIt) {
  ground();
  Rigidbody* a = dynamicBox("a", {-3, 1, 0});
  Rigidbody* b = dynamicBox("b", {3, 1, 0});
  SceneObject* extra = engine.createObject("extra", &a->object());
  extra->setLocalPosition({0, 0, 1.5f});
  auto* box = extra->addComponent<BoxCollider>();
  steps(2);
  EXPECT_EQ(box->attachedRigidbody(), a);
  extra->setParent(&b->object(), false);
  steps(2);
  EXPECT_EQ(box->attachedRigidbody(), b);
  extra->setParent(nullptr);
  steps(2);
  EXPECT_EQ(box->attachedRigidbody(), nullptr) << "with no body above it, it stands alone";
}

}  // namespace
}  // namespace mp::test

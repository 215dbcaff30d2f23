/*
 * Checks a ConfigurableJoint between two unit boxes: it passes motion on, switches contact between
 * them, lets one axis swing and lets go when the connected body is destroyed. SetUp builds a fresh
 * scene for each test. Changes to bodies or joint take effect as the world steps, so the tests
 * step before they check.
 */
#include "engine/physics/configurable_joint.h"
#include "physics_fixture.h"

namespace mp::test {
namespace {

class JointTest : public PhysicsFixture {
 protected:
  Rigidbody* truck = nullptr;
  Rigidbody* trailer = nullptr;
  ConfigurableJoint* hitch = nullptr;
  ContactLog* trailerLog = nullptr;

  /// Two overlapping boxes held together by a locked hitch, no gravity.
  void SetUp() override {
    world.setGravity(Vec3(0));
    truck = dynamicBox("truck", {0, 0, 0});
    // Unit boxes 0.8 m apart overlap by 0.2 m, so they would touch at once if the joint let them.
    trailer = dynamicBox("trailer", {0, 0, -0.8f});
    hitch = trailer->object().addComponent<ConfigurableJoint>();
    hitch->setConnectedBody(truck);
    // In the trailer's space: -0.8 + 0.4 puts the anchor at z = -0.4, halfway between the centres.
    hitch->setAnchor({0, 0, 0.4f});
    trailerLog = log(&trailer->object());
  }
};

TEST_F(JointTest, HoldsTheBodiesTogether) {
  steps(2);
  ASSERT_TRUE(hitch->connected());
  truck->setVelocity({0, 0, 3});
  steps(50);
  float gap = truck->object().position().z - trailer->object().position().z;
  EXPECT_NEAR(gap, 0.8f, 0.02f);
  // Equal masses share the truck's momentum.
  EXPECT_NEAR(trailer->velocity().z, 1.5f, 0.05f);
  EXPECT_NEAR(truck->velocity().z, 1.5f, 0.05f);
}

TEST_F(JointTest, EnableCollisionSwitchesWhileRunning) {
  steps(20);
  EXPECT_EQ(trailerLog->count("collision"), 0) << "jointed bodies ignore each other by default";
  hitch->setEnableCollision(true);
  steps(5);
  EXPECT_EQ(trailerLog->count("collision"), 1);
  ASSERT_TRUE(hitch->connected());
  hitch->setEnableCollision(false);
  // Drops the first contact, so the count below covers only the second.
  trailerLog->entries.clear();
  steps(5);
  hitch->setEnableCollision(true);
  steps(5);
  EXPECT_EQ(trailerLog->count("collision"), 1) << "touching again after the switch is a new contact";
}

TEST_F(JointTest, FreeAngularAxisLetsTheTrailerSwing) {
  hitch->setMotion(3, JointMotion::Locked);
  hitch->setMotion(4, JointMotion::Free);  // about Y: the hitch swings
  hitch->setMotion(5, JointMotion::Locked);
  steps(2);
  trailer->setAngularVelocity({0, 2, 0});
  steps(10);
  float gap = glm::length(truck->object().position() - trailer->object().transformPoint({0, 0, 0.4f}));
  EXPECT_NEAR(gap, 0.4f, 0.03f) << "the anchor stays on the truck";
  EXPECT_GT(std::abs(trailer->object().eulerAngles().y - 0.0f), 5.0f);
}

TEST_F(JointTest, DestroyedConnectedBodyDropsTheJoint) {
  steps(2);
  ASSERT_TRUE(hitch->connected());
  // The truck pointer must not be used after this.
  engine.destroy(&truck->object());
  steps(3);
  EXPECT_FALSE(hitch->connected());
  trailer->setVelocity({0, 0, 1});
  steps(10);
  // The trailer has moved over 0.1 m from its start, so nothing holds it back.
  EXPECT_GT(trailer->object().position().z, -0.8f + 0.1f);
}

}  // namespace
}  // namespace mp::test

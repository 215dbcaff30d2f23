/*
 * Drives an Animator on a live engine: switching states by name, walking with a bob or toward a
 * target, and loading states from JSON. Most tests take the fixture's walker, call Play or replace
 * the state list, step whole frames and read the object's transform back. The content test goes
 * through the type's field table instead, with a load context that resolves no references.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/anim_types.h"
#include "engine/anim/animator.h"
#include "engine/core/engine.h"

namespace mp::test {
namespace {

constexpr double kFrame = 1.0 / 60.0;

class AnimatorTest : public ::testing::Test {
 protected:
  Engine engine;
  SceneObject* walker = nullptr;
  Animator* anim = nullptr;

  /// An idle walker at the origin facing +Z, with an "idle" and a "walk" state.
  AnimatorTest() {
    registerAnimTypes();
    walker = engine.createObject("walker");
    anim = walker->addComponent<Animator>();
    AnimatorState walk;
    walk.name = "walk";
    walk.motion = AnimatorMotion::Walk;
    walk.speed = 1.5f;
    walk.bobHeight = 0.05f;
    // The first state in the list plays without a Play call, so idle has to stay first for the
    // tests that expect a still walker.
    anim->setStates({AnimatorState{"idle"}, walk});
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kFrame);
  }
};

TEST_F(AnimatorTest, PlaySwitchesTheState) {
  EXPECT_EQ(anim->currentState(), "idle") << "the first state plays from the start";
  anim->Play("walk");
  EXPECT_EQ(anim->currentState(), "walk");
  anim->Play("idle");
  EXPECT_EQ(anim->currentState(), "idle");
}

TEST_F(AnimatorTest, UnknownNameWarnsOnceAndKeepsTheState) {
  anim->Play("walk");
  testing::internal::CaptureStderr();
  anim->Play("run");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(anim->currentState(), "walk");
  EXPECT_NE(err.find("\"run\""), std::string::npos) << err;
  EXPECT_NE(err.find("\"walker\""), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  Vec3 before = walker->position();
  frames(30);
  // Thirty frames are half a second, so 1.5 units a second gives about 0.75, clear of the 0.5
  // bound.
  EXPECT_GT(walker->position().z, before.z + 0.5f) << "still walking";
}

TEST_F(AnimatorTest, WalkMovesForwardAtItsSpeedWithAGentleBob) {
  frames(30);
  EXPECT_EQ(walker->position(), Vec3(0)) << "idle holds still";
  anim->Play("walk");
  float lowest = 0, highest = 0;
  // Height is sampled after every frame because the bob peaks between start and end. The 120
  // frames are 2 s, hence 3 units forward.
  for (int i = 0; i < 120; ++i) {
    frames(1);
    lowest = std::min(lowest, walker->position().y);
    highest = std::max(highest, walker->position().y);
  }
  EXPECT_NEAR(walker->position().z, 1.5f * 2.0f, 0.05f);
  EXPECT_NEAR(walker->position().x, 0, 1e-4f);
  EXPECT_NEAR(highest, 0.05f, 0.01f);
  EXPECT_NEAR(lowest, -0.05f, 0.01f);
  // Leaving the walk puts it back on its path height.
  anim->Play("idle");
  EXPECT_NEAR(walker->position().y, 0, 1e-5f);
}

TEST_F(AnimatorTest, WalkTurnsTowardItsTarget) {
  SceneObject* bus = engine.createObject("bus");
  bus->setPosition({10, 0, 0});  // to the walker's right
  AnimatorState walk{"walk", AnimatorMotion::Walk};
  walk.target = bus;
  walk.stopDistance = 0.5f;
  // The list now holds just the walk, so it plays without a Play call.
  anim->setStates({walk});
  frames(600);
  // A stop distance of 0.5 lets the walker halt near x = 9.5, inside the 0.6 tolerance. The z
  // bound is looser because it sets out facing +Z and has to turn.
  EXPECT_NEAR(walker->position().x, 10, 0.6f);
  EXPECT_NEAR(walker->position().z, 0, 1.5f);
  EXPECT_GT(walker->forward().x, 0.9f);
}

/// Content for one state, resolving no references.
struct NoRefs : LoadContext {
  // Thrown with an empty pointer, though the last case below expects "/0/target": the loading code
  // has to add the path.
  SceneObject* object(const std::string& id) override { throw FieldError("", "no object \"" + id + "\""); }
  Component* component(const std::string&, const TypeInfo&) override { return nullptr; }
  SceneObject* templateRoot(const std::string&) override { return nullptr; }
  std::shared_ptr<void> asset(std::type_index, const std::string&) override { return nullptr; }
};

TEST_F(AnimatorTest, StatesLoadFromContentWithClearErrors) {
  const FieldInfo* f = typeOf<Animator>().field("states");
  ASSERT_NE(f, nullptr);
  NoRefs ctx;
  f->load(*anim, Json::parse(R"([{"name": "sit"}, {"name": "walk", "motion": "Walk", "speed": 2}])"), ctx);
  ASSERT_EQ(anim->states().size(), 2u);
  EXPECT_EQ(anim->states()[1].speed, 2.0f);
  EXPECT_EQ(anim->states()[1].motion, AnimatorMotion::Walk);

  struct Case {
    const char* json;
    const char* pointer;
    const char* message;
  };
  // Pointers are compared whole, messages only in part. A negative speed is reported at its state,
  // "/0", not at the speed key.
  const Case cases[] = {
      {R"([{"name": "walk", "sped": 2}])", "/0/sped", "unknown key"},
      {R"([{"motion": "Walk"}])", "/0/name", "non-empty name"},
      {R"([{"name": "a"}, {"name": "b", "motion": "Fly"}])", "/1/motion", "Fly"},
      {R"([{"name": "a", "speed": -1}])", "/0", "must not be negative"},
      {R"([{"name": "a", "target": {"ref": "nobody"}}])", "/0/target", "nobody"},
  };
  for (const Case& c : cases) {
    try {
      f->load(*anim, Json::parse(c.json), ctx);
      // A non-fatal failure, so the remaining cases still run.
      ADD_FAILURE() << c.json << " loaded";
    } catch (const FieldError& e) {
      EXPECT_EQ(e.pointer, c.pointer) << c.json;
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(anim->states().size(), 2u) << "a failed load leaves the states as they were";
}

TEST_F(AnimatorTest, PlayIsReachableByName) {
  EXPECT_TRUE(typeOf<Animator>().call(*anim, "Play", Arg(std::string("walk"))));
  EXPECT_EQ(anim->currentState(), "walk");
}

}  // namespace
}  // namespace mp::test

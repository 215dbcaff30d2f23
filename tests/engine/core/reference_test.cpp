// Weak references: absent after destroy and after the scene unloads; a
// survivor keeps its references; a reused slot does not revive an old handle.

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "test_support.h"

namespace mp {
namespace {

// Holds weak references only, so it keeps neither target alive and can be asked about them after
// they are gone.
struct Holder : Behaviour {
  Ref<SceneObject> target;
  Ref<Holder> other;
};

TEST(References, AbsentAfterDestroyAtTheEndOfTheFrame) {
  Engine e;
  auto* a = e.createObject("a");
  auto* h = e.createObject("h")->addComponent<Holder>();
  h->target = a;
  e.destroy(a);
  EXPECT_TRUE(h->target) << "still there until the frame ends";
  e.frame(test::kFrame);
  EXPECT_FALSE(h->target);
  EXPECT_EQ(h->target.get(), nullptr);
}

TEST(References, DestroyedComponentLeavesItsObject) {
  Engine e;
  auto* o = e.createObject("o");
  auto* h = o->addComponent<Holder>();
  Ref<Holder> r(h);
  Ref<SceneObject> ro(o);
  // Destroying a component removes it alone; the object that carried it stays.
  e.destroy(h);
  e.frame(test::kFrame);
  EXPECT_FALSE(r);
  EXPECT_TRUE(ro);
  EXPECT_EQ(o->getComponent<Holder>(), nullptr);
}

TEST(References, ReusedSlotsDoNotReviveOldHandles) {
  Engine e;
  auto* a = e.createObject("a");
  Ref<SceneObject> old(a);
  e.destroy(a);
  e.frame(test::kFrame);
  // Many new objects give the freed slot a chance to be used again. Without them the old handle
  // would be absent simply because its slot was empty.
  for (int i = 0; i < 100; ++i) e.createObject("n");
  EXPECT_FALSE(old);
}

TEST(References, SceneUnloadClearsAllButSurvivors) {
  Engine e;
  auto* keep = e.createObject("keep");
  auto* keeper = keep->addComponent<Holder>();
  auto* child = e.createObject("child", keep);
  auto* gone = e.createObject("gone");
  auto* goneHolder = gone->addComponent<Holder>();
  keeper->target = child;
  keeper->other = goneHolder;
  goneHolder->other = keeper;
  // The mark is given to a child, yet it has to save the whole tree from the root down, including
  // the keeper that the checks below dereference.
  e.dontDestroyOnLoad(child);  // marks its root
  Ref<Holder> goneRef(goneHolder);
  e.requestSceneSwitch("B", [](Engine&) { return true; });
  e.frame(test::kFrame);
  EXPECT_TRUE(keeper->target) << "a survivor's own children stay";
  EXPECT_FALSE(keeper->other) << "references into the old scene are absent";
  EXPECT_FALSE(goneRef);
}

TEST(References, AnotherEngineDoesNotResolveOldHandles) {
  Ref<SceneObject> old;
  {
    Engine e;
    // The handle is declared outside this block, so it outlives the engine that issued it. The
    // object made by the next engine may occupy the same slot, and the handle must not resolve to
    // it.
    old = e.createObject("x");
  }
  Engine fresh;
  fresh.createObject("y");
  EXPECT_FALSE(old);
}

}  // namespace
}  // namespace mp

// Scenes of many roots: removing them (scene switch, engine end) and attaching
// a staged scene do their bookkeeping once, yet each root still goes as if
// alone: its hooks see the roots before it gone and the roots after it present.

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "test_support.h"

namespace mp {
namespace {

struct Leaver : Behaviour {
  test::Recorder* rec = nullptr;
  Ref<SceneObject> before;  ///< the root removed just before this one
  std::string after;        ///< name of the root removed just after
  Routine loop() {
    while (true) co_await NextFrame{};
  }
  void start() override { startRoutine(loop()); }
  void onDisable() override { rec->add(object().name(), "disable"); }
  void onDestroy() override {
    rec->add(object().name(), "destroy");
    rec->add(object().name(), before ? "before-present" : "before-gone");
    if (!after.empty()) rec->add(object().name(), engine().find(after) ? "after-present" : "after-gone");
  }
};

TEST(ManyRoots, SceneSwitchRemovesRootsOneAtATimeInOrder) {
  Engine e;
  test::Recorder rec;
  std::vector<Leaver*> leavers;
  for (int i = 0; i < 3; ++i) {
    auto* root = e.createObject("R" + std::to_string(i));
    auto* child = e.createObject("C" + std::to_string(i), root);
    leavers.push_back(child->addComponent<Leaver>());
    leavers.back()->rec = &rec;
  }
  for (int i = 0; i < 3; ++i) {
    if (i > 0) leavers[size_t(i)]->before = leavers[size_t(i) - 1]->object().parent();
    if (i < 2) leavers[size_t(i)]->after = "R" + std::to_string(i + 1);
  }
  auto* keeper = e.createObject("Keeper");
  e.dontDestroyOnLoad(keeper);
  test::runFrames(e, 2);
  EXPECT_EQ(e.routines().runningCount(), 3u);
  e.requestSceneSwitch("Next", [](Engine&) { return true; });
  e.frame(test::kFrame);
  EXPECT_EQ(rec.take(), (std::vector<std::string>{
                            "C0.disable", "C0.destroy", "C0.before-gone", "C0.after-present",
                            "C1.disable", "C1.destroy", "C1.before-gone", "C1.after-present",
                            "C2.disable", "C2.destroy", "C2.before-gone"}));
  EXPECT_EQ(e.routines().runningCount(), 0u);
  ASSERT_EQ(e.roots().size(), 1u);
  EXPECT_EQ(e.roots()[0], keeper);
  EXPECT_EQ(e.find("C1"), nullptr);
}

TEST(ManyRoots, ThousandsOfStagedRootsAttachInOrderAndLeaveCleanly) {
  Engine e;
  std::vector<SceneObject*> staged;
  for (int i = 0; i < 5000; ++i) staged.push_back(e.createDetached("S" + std::to_string(i), nullptr, false));
  SceneObject* stray = e.createObject("Live");  // not staged: refused, the rest attach
  staged.insert(staged.begin() + 10, stray);
  e.attachToScene(staged);
  ASSERT_EQ(e.roots().size(), 5001u);
  EXPECT_EQ(e.roots()[0], stray);
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(e.roots()[size_t(i) + 1]->name(), "S" + std::to_string(i));
  EXPECT_TRUE(e.roots()[1]->activeInHierarchy());
  Ref<SceneObject> last = e.roots().back();
  e.requestSceneSwitch("Empty", [](Engine&) { return true; });
  e.frame(test::kFrame);
  EXPECT_TRUE(e.roots().empty());
  EXPECT_FALSE(last);
}

struct Destroyer : Behaviour {
  Ref<SceneObject> victim;
  void onDestroy() override {
    if (auto* v = victim.get()) engine().destroy(v->getComponent<Destroyer>());
    if (auto* v = victim.get()) engine().destroy(v);
  }
};

TEST(ManyRoots, AHookThatDestroysALaterLeavingRootLeavesNothingDangling) {
  Engine e;
  auto* a = e.createObject("A")->addComponent<Destroyer>();
  auto* b = e.createObject("B")->addComponent<Destroyer>();
  a->victim = &b->object();
  b->victim = &a->object();  // already gone by then
  test::runFrames(e, 2);
  e.requestSceneSwitch("Next", [](Engine&) { return true; });
  test::runFrames(e, 2);  // the queues must not name freed objects
  EXPECT_TRUE(e.roots().empty());
}

}  // namespace
}  // namespace mp

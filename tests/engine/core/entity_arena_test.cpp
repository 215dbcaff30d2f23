// Scene memory: objects and components made under an arena share its blocks,
// outlive the arena for as long as they live, and a block goes only when the
// last entity in it is gone. Address-sanitised runs also catch a use of an
// entity in a block after it was deleted.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/entity_arena.h"
#include "test_support.h"

namespace mp {
namespace {

struct Tally : Behaviour {
  int updates = 0;
  std::string note = "a note long enough to live on the heap, not inside the string";
  void update() override { ++updates; }
};

/// Too big to share a block: comes from the heap even under an arena.
struct Bulky : Component {
  std::array<std::uint8_t, kEntityBlockBytes / 2> bytes{};
};

struct alignas(64) Aligned : Component {
  float lane[16] = {};
};

TEST(EntityArena, ObjectsAndComponentsMadeUnderAScopeShareFewBlocksAndWorkAfterItEnds) {
  Engine e;
  std::vector<SceneObject*> roots;
  std::size_t blocks = 0;
  {
    EntityArena arena;
    EntityArenaScope into(&arena);
    for (int i = 0; i < 500; ++i) {
      SceneObject* o = e.createDetached("R" + std::to_string(i), nullptr, false);
      o->addComponent<Tally>();
      e.createDetached("C", o, false)->addComponent<Tally>();
      roots.push_back(o);
    }
    blocks = arena.blocksOpened();
    EXPECT_EQ(EntityArenaScope::current(), &arena);
  }
  EXPECT_EQ(EntityArenaScope::current(), nullptr);
  // 2,000 entities of a few hundred bytes: tens of blocks, not thousands of allocations.
  EXPECT_GT(blocks, 1u);
  EXPECT_LT(blocks, 100u);
  e.attachToScene(roots);
  test::runFrames(e, 3);
  for (SceneObject* r : roots) {
    EXPECT_EQ(r->getComponent<Tally>()->updates, 3);
    EXPECT_EQ(r->child(0)->getComponent<Tally>()->updates, 3);
  }
  // Some go mid-scene, the rest at the switch; one survives it.
  for (size_t i = 0; i < roots.size(); i += 3) e.destroy(roots[i]);
  e.dontDestroyOnLoad(roots[1]);
  test::runFrames(e, 1);
  e.requestSceneSwitch("Next", [](Engine&) { return true; });
  e.frame(test::kFrame);
  ASSERT_EQ(e.roots().size(), 1u);
  SceneObject* kept = e.roots()[0];
  EXPECT_EQ(kept->name(), "R1");
  test::runFrames(e, 2);
  EXPECT_EQ(kept->getComponent<Tally>()->updates, 7);
  EXPECT_EQ(kept->child(0)->getComponent<Tally>()->note.size(), Tally().note.size());
}

TEST(EntityArena, LargeAlignedAndUnscopedEntitiesComeFromTheHeapAndAreFreedAlike) {
  Engine e;
  EntityArena arena;
  SceneObject* o;
  {
    EntityArenaScope into(&arena);
    o = e.createObject("Mixed");
    auto* bulky = o->addComponent<Bulky>();
    auto* aligned = o->addComponent<Aligned>();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 64, 0u);
    bulky->bytes.back() = 7;
    {
      EntityArenaScope heap(nullptr);  // scopes nest and restore
      e.createObject("Loose")->addComponent<Tally>();
      EXPECT_EQ(EntityArenaScope::current(), nullptr);
    }
    EXPECT_EQ(EntityArenaScope::current(), &arena);
  }
  EXPECT_EQ(arena.blocksOpened(), 1u);  // only the object itself went to the arena
  test::runFrames(e, 1);
  e.destroy(o);
  test::runFrames(e, 1);
  ASSERT_EQ(e.roots().size(), 1u);
  EXPECT_EQ(e.roots()[0]->name(), "Loose");
}

bool withinOneBlockOf(const void* p, const void* q) {
  const auto a = reinterpret_cast<std::uintptr_t>(p), b = reinterpret_cast<std::uintptr_t>(q);
  return (a > b ? a - b : b - a) < kEntityBlockBytes;
}

TEST(EntityArena, AnObjectsListsMadeUnderAScopeLieBesideItAndMayGrowOnTheHeapLater) {
  Engine e;
  SceneObject* root;
  {
    EntityArena arena;
    EntityArenaScope into(&arena);
    root = e.createDetached("Root", nullptr, false);
    root->addComponent<Tally>();
    root->addComponent<Aligned>();
    for (int i = 0; i < 5; ++i) e.createDetached("C" + std::to_string(i), root, false)->addComponent<Tally>();
    // What an unload walks of the tree is one stretch of one block.
    EXPECT_EQ(arena.blocksOpened(), 1u);
    EXPECT_TRUE(withinOneBlockOf(root->children().data(), root));
    EXPECT_TRUE(withinOneBlockOf(root->components().data(), root));
    EXPECT_TRUE(withinOneBlockOf(root->child(4)->components().data(), root));
  }
  e.attachToScene(root);
  test::runFrames(e, 1);
  // Grown after the arena ended: the lists move to the heap, the arena's copies are let go.
  for (int i = 5; i < 40; ++i) e.createObject("C" + std::to_string(i), root)->addComponent<Tally>();
  for (int i = 0; i < 20; ++i) root->addComponent<Tally>();
  ASSERT_EQ(root->childCount(), 40u);
  for (size_t i = 0; i < 40; ++i) EXPECT_EQ(root->child(i)->name(), "C" + std::to_string(i));
  root->child(2)->setParent(nullptr);
  e.destroy(root->child(0));
  test::runFrames(e, 2);
  EXPECT_EQ(root->childCount(), 38u);
  EXPECT_EQ(root->child(0)->name(), "C1");
  EXPECT_EQ(root->child(1)->name(), "C3");
  EXPECT_EQ(root->getComponent<Tally>()->updates, 3);
  e.requestSceneSwitch("Next", [](Engine&) { return true; });
  e.frame(test::kFrame);
  EXPECT_TRUE(e.roots().empty());
}

TEST(EntityArena, EntitiesMadeOnAnotherThreadDoNotUseThisThreadsArena) {
  Engine e;
  EntityArena arena;
  EntityArenaScope into(&arena);
  EntityArena* seen = &arena;
  std::thread([&] { seen = EntityArenaScope::current(); }).join();
  EXPECT_EQ(seen, nullptr);
}

}  // namespace
}  // namespace mp

// Template copies: fields copied, internal references point into the copy,
// external ones unchanged; awake runs on the copy with its fields in place.

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "test_support.h"

namespace mp {
namespace {

enum class Mood { Calm = 0, Angry = 1 };

// A record held by value inside a component. Its reference is reachable only through describe, so
// the copy has to look inside each list element to remap it.
struct Slot {
  std::string label;
  Ref<SceneObject> where;
  static void describe(RecordFields<Slot>& f) { f.field("label", &Slot::label).field("where", &Slot::where); }
};

// Holds one field of each kind the copy must handle: plain values, an enum, lists, object and
// component references, and records that contain references.
struct Part : Behaviour {
  int count = 0;
  float speed = 0;
  std::string label;
  Mood mood = Mood::Calm;
  std::vector<Vec3> points;
  Ref<SceneObject> inside;    // points into the template
  Ref<SceneObject> outside;   // points elsewhere
  Ref<Part> sibling;
  std::vector<Ref<SceneObject>> many;
  std::vector<Slot> slots;
  // Not registered as a field. It stays -1 until awake runs, then holds the count awake saw, which
  // shows whether fields were filled in before or after.
  int countSeenInAwake = -1;
  void awake() override { countSeenInAwake = count; }
};

struct CopyTest : ::testing::Test {
  // The registry is global, so registration happens once for the suite, while each test gets a
  // fresh Engine from the fixture.
  static void SetUpTestSuite() {
    TypeRegistry::global().addEnum<Mood>("Mood", {{"Calm", 0}, {"Angry", 1}});
    TypeRegistry::global()
        .add<Part>("CopyTestPart")
        .field("count", &Part::count)
        .field("speed", &Part::speed)
        .field("label", &Part::label)
        .field("mood", &Part::mood)
        .field("points", &Part::points)
        .field("inside", &Part::inside)
        .field("outside", &Part::outside)
        .field("sibling", &Part::sibling)
        .field("many", &Part::many)
        .field("slots", &Part::slots);
  }
  Engine e;
};

// The template is root with its child wheel, and external stands outside it. References to wheel
// or its Part must lead into the copy, those to external must stay as they are.
TEST_F(CopyTest, CopiesFieldsAndRemapsInternalReferences) {
  auto* external = e.createObject("external");
  auto* root = e.createObject("root");
  auto* wheel = e.createObject("wheel", root);
  root->setTag("Player");
  root->setLayer(8);
  wheel->setLocalPosition({1, 0, 2});
  auto* p = root->addComponent<Part>();
  auto* q = wheel->addComponent<Part>();
  p->count = 7;
  p->speed = 2.5f;
  p->label = "bus";
  p->mood = Mood::Angry;
  p->points = {{1, 2, 3}};
  p->inside = wheel;
  p->outside = external;
  p->sibling = q;
  // Mixes an internal, an external and a null entry, so the list must keep its length and order
  // with the null still in place.
  p->many = {wheel, external, nullptr};
  p->slots = {{"in", wheel}, {"out", external}};

  auto* copy = e.instantiate(*root, Vec3(10, 0, 0), Quat(1, 0, 0, 0));
  auto* cp = copy->getComponent<Part>();
  // Stops the test here if the component is missing, since the lines below dereference cp.
  ASSERT_NE(cp, nullptr);
  ASSERT_EQ(copy->childCount(), 1u);
  auto* cwheel = copy->child(0);
  EXPECT_EQ(cp->count, 7);
  EXPECT_EQ(cp->countSeenInAwake, 7) << "fields are in place before awake";
  EXPECT_EQ(cp->speed, 2.5f);
  EXPECT_EQ(cp->label, "bus");
  EXPECT_EQ(cp->mood, Mood::Angry);
  EXPECT_EQ(cp->points, p->points);
  EXPECT_EQ(cp->inside.get(), cwheel);
  EXPECT_EQ(cp->outside.get(), external);
  // A component reference is remapped to the matching component on the copied child, not just to
  // the object.
  EXPECT_EQ(cp->sibling.get(), cwheel->getComponent<Part>());
  ASSERT_EQ(cp->many.size(), 3u);
  EXPECT_EQ(cp->many[0].get(), cwheel);
  EXPECT_EQ(cp->many[1].get(), external);
  EXPECT_EQ(cp->many[2].get(), nullptr);
  ASSERT_EQ(cp->slots.size(), 2u);
  EXPECT_EQ(cp->slots[0].label, "in");
  EXPECT_EQ(cp->slots[0].where.get(), cwheel) << "references inside records are remapped too";
  EXPECT_EQ(cp->slots[1].where.get(), external);
  EXPECT_EQ(copy->tag(), "Player");
  EXPECT_EQ(copy->layer(), 8);
  // The copy's root is placed at x = 10 and the wheel keeps its local x of 1, so its world x is
  // 11.
  EXPECT_NEAR(cwheel->position().x, 11, 1e-5);
  EXPECT_NE(copy, root);
  EXPECT_EQ(p->inside.get(), wheel) << "the original is untouched";
}

TEST_F(CopyTest, TemplatesAreNeverAwakeAndCopiesAre) {
  auto* tpl = e.createDetached("tpl", nullptr, true);
  auto* part = tpl->addComponent<Part>();
  part->count = 3;
  // Runs a whole frame first, so the check below shows that a template stays unawoken even while
  // the engine is running.
  e.frame(test::kFrame);
  EXPECT_FALSE(part->awoken());
  EXPECT_EQ(e.findObjectOfType<Part>(true), nullptr) << "templates are not in the scene";
  auto* copy = e.instantiate(*tpl);
  EXPECT_TRUE(copy->getComponent<Part>()->awoken());
  EXPECT_EQ(e.findObjectOfType<Part>(), copy->getComponent<Part>());
  // The switch is only requested here. The frame that follows carries it out.
  e.requestSceneSwitch("other", [](Engine&) { return true; });
  e.frame(test::kFrame);
  EXPECT_TRUE(Ref<SceneObject>(tpl)) << "templates outlive scenes";
}

TEST_F(CopyTest, InactiveChildrenStayInactiveInTheCopy) {
  auto* root = e.createObject("root");
  auto* hidden = e.createObject("hidden", root);
  hidden->addComponent<Part>();
  // Switched off after Part was added. The copy must carry the inactive flag over before any
  // awake, or its Part would be awoken on creation.
  hidden->setActive(false);
  auto* copy = e.instantiate(*root);
  EXPECT_FALSE(copy->child(0)->activeSelf());
  EXPECT_FALSE(copy->child(0)->getComponent<Part>()->awoken());
}

}  // namespace
}  // namespace mp

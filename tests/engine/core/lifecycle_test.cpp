// The frame order and every hook, recorded across activation, deactivation,
// destroy and a scene switch.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "test_support.h"

namespace mp {
namespace {

using test::Recorder;

// Hooked and OrderSystem write each hook they receive into a shared Recorder as "id.hook", so a
// test can compare the order of calls as a plain list of strings. A test builds an Engine, adds
// objects through addHooked, steps it with explicit frame times and reads the list with take().
// Since take() also empties the list, each comparison covers just the calls since the one before.
// The Recorder is declared before the Engine and so outlives it, which keeps rec valid for hooks
// that run while the engine is torn down.
class Hooked : public Behaviour {
 public:
  Recorder* rec = nullptr;
  std::string id;
  void note(const char* what) {
    // On an active object awake and onEnable run inside addComponent, while rec is still null.
    // Without this check addHooked would crash there; with it those two calls go unrecorded.
    if (rec) rec->add(id, what);
  }
  void awake() override { note("awake"); }
  void onEnable() override { note("onEnable"); }
  void start() override { note("start"); }
  void fixedUpdate() override { note("fixedUpdate"); }
  void update() override { note("update"); }
  void lateUpdate() override { note("lateUpdate"); }
  void onGui() override { note("onGui"); }
  void onDisable() override { note("onDisable"); }
  void onDestroy() override { note("onDestroy"); }
};

class OrderSystem : public System {
 public:
  // Not owned and used without a null check, so it must point to a live Recorder for as long as
  // the engine calls this system.
  Recorder* rec;
  explicit OrderSystem(Recorder* r) : rec(r) {}
  void pollInput(Engine&) override { rec->add("sys", "pollInput"); }
  void physicsStep(Engine&, float) override { rec->add("sys", "physicsStep"); }
  void render(Engine&) override { rec->add("sys", "render"); }
  void frameEnd(Engine&) override { rec->add("sys", "frameEnd"); }
};

// Below an inactive parent awake and onEnable wait for the activation. By then rec and id are set,
// so those calls do appear in the list.
Hooked* addHooked(Engine& e, Recorder& r, const std::string& id, SceneObject* parent = nullptr) {
  auto* o = e.createObject(id, parent);
  auto* h = o->addComponent<Hooked>();
  // awake and onEnable ran inside addComponent, before rec/id were set
  h->rec = &r;
  h->id = id;
  return h;
}

TEST(Lifecycle, FirstFrameRunsHooksInFrameOrder) {
  Recorder r;
  // Declared before the engine, which keeps a plain pointer's target alive until the engine has
  // gone.
  OrderSystem sys(&r);
  Engine e;
  e.addSystem(&sys);
  addHooked(e, r, "a");
  // 1/50 s frames give exactly one physics step each
  e.frame(0.02);
  // start comes after the input poll and before the first physics step, so fixedUpdate can rely on
  // what start has set up. The second list is the same without start.
  std::vector<std::string> want{"sys.pollInput", "a.start",    "a.fixedUpdate", "sys.physicsStep", "a.update",
                                "a.lateUpdate",  "sys.render", "a.onGui",       "sys.frameEnd"};
  EXPECT_EQ(r.take(), want);
  e.frame(0.02);
  want = {"sys.pollInput", "a.fixedUpdate", "sys.physicsStep", "a.update", "a.lateUpdate", "sys.render", "a.onGui",
          "sys.frameEnd"};
  EXPECT_EQ(r.take(), want);
}

TEST(Lifecycle, ComponentOnActiveObjectWakesAtOnce) {
  Recorder r;
  Engine e;
  auto* o = e.createObject("o");
  struct Early : Hooked {
    // Setting rec in the constructor is what makes awake and onEnable visible here, as both run
    // before addComponent returns.
    Early(Recorder* r) { rec = r; id = "x"; }
  };
  o->addComponent<Early>(&r);
  EXPECT_EQ(r.take(), (std::vector<std::string>{"x.awake", "x.onEnable"}));
}

TEST(Lifecycle, InactiveObjectWakesOnFirstActivationAndStartsOnce) {
  Recorder r;
  Engine e;
  auto* parent = e.createObject("p");
  parent->setActive(false);
  auto* h = addHooked(e, r, "c", parent);
  e.frame(0.02);
  EXPECT_TRUE(r.take().empty()) << "nothing runs below an inactive parent";
  EXPECT_FALSE(h->awoken());

  parent->setActive(true);
  EXPECT_EQ(r.take(), (std::vector<std::string>{"c.awake", "c.onEnable"}));
  e.frame(0.02);
  auto calls = r.take();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "c.start");

  parent->setActive(false);
  EXPECT_EQ(r.take(), (std::vector<std::string>{"c.onDisable"}));
  parent->setActive(true);
  EXPECT_EQ(r.take(), (std::vector<std::string>{"c.onEnable"}));
  e.frame(0.02);
  calls = r.take();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "c.start"), 0) << "start runs once per life";
}

TEST(Lifecycle, DisabledBehaviourStartsOnFirstFrameItIsEnabled) {
  Recorder r;
  Engine e;
  auto* h = addHooked(e, r, "b");
  h->setEnabled(false);
  // Drops what adding and disabling recorded, so the check below sees the three frames alone.
  r.take();
  test::runFrames(e, 3, 0.02);
  EXPECT_TRUE(r.take().empty());
  EXPECT_FALSE(h->started());
  h->setEnabled(true);
  e.frame(0.02);
  auto calls = r.take();
  // An assert rather than an expect, because the next lines index the list and must not run when
  // it is too short.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "b.onEnable");
  EXPECT_EQ(calls[1], "b.start");
}

TEST(Lifecycle, DestroyIsDeferredToTheEndOfTheFrameAndTellsChildren) {
  Recorder r;
  Engine e;
  auto* p = addHooked(e, r, "p");
  addHooked(e, r, "c", &p->object());
  e.frame(0.02);
  r.take();

  // Destroys its victim from inside update and then still reads it and its child. That is valid
  // only because freeing waits for the end of the frame.
  struct Killer : Behaviour {
    SceneObject* victim = nullptr;
    Recorder* rec = nullptr;
    bool victimActive = true, childActive = true;
    void update() override {
      if (victim) {
        e().destroy(victim);
        // Gone from the hierarchy at once, though freed only at the frame's end.
        victimActive = victim->activeInHierarchy();
        childActive = victim->child(0)->activeInHierarchy();
        rec->add("k", "destroyed");
        // Makes the kill happen once, and keeps the next update from touching an object that has
        // been freed by then.
        victim = nullptr;
      }
    }
    Engine& e() { return engine(); }
  };
  auto* k = e.createObject("k")->addComponent<Killer>();
  e.frame(0.02);  // k starts
  r.take();
  k->victim = &p->object();
  k->rec = &r;
  // A Ref turns false once its object is gone, so it can be tested after the frame where the raw
  // pointer could not.
  Ref<SceneObject> ref(&p->object());
  e.frame(0.02);
  auto calls = r.take();
  // p and c still ran this frame's hooks up to the kill; both disable, then both are destroyed
  auto at = [&](const std::string& s) { return std::find(calls.begin(), calls.end(), s) - calls.begin(); };
  EXPECT_LT(at("k.destroyed"), at("p.onDisable"));
  EXPECT_LT(at("p.onDisable"), at("p.onDestroy"));
  EXPECT_LT(at("c.onDisable"), at("p.onDestroy"));
  // at() gives calls.size() for a missing name, so being below it proves that the call was
  // recorded. Together with the chain above this also proves k.destroyed and both onDisable calls.
  EXPECT_LT(at("p.onDestroy"), long(calls.size()));
  EXPECT_LT(at("c.onDestroy"), long(calls.size()));
  // The kill happens during update, and lateUpdate comes later in the same frame, so a single
  // entry here would mean a destroyed object was still being called.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "p.lateUpdate"), 0) << "destroyed objects get no more hooks";
  EXPECT_FALSE(ref);
  EXPECT_FALSE(k->victimActive) << "right after destroy, in the same frame";
  EXPECT_FALSE(k->childActive);
}

TEST(Lifecycle, HooksChangedByAnEarlierUpdateApplyInTheSamePassAndKeepTheOrder) {
  Recorder r;
  Engine e;
  // Runs one action from its own update. It is created before a, b and c, so its turn comes first
  // and the action changes behaviours whose update is still to come in that pass.
  struct Switcher : Behaviour {
    std::function<void()> act;
    void update() override {
      // Empties act before calling it, so each action runs in one frame only.
      if (act) std::exchange(act, nullptr)();
    }
  };
  auto* s = e.createObject("s")->addComponent<Switcher>();
  auto* a = addHooked(e, r, "a");
  auto* b = addHooked(e, r, "b");
  auto* c = addHooked(e, r, "c");
  e.frame(0.02);
  r.take();
  // Takes the whole recording and keeps the update calls, in order. As this empties the recorder,
  // each use describes the one frame run before it.
  auto updates = [&] {
    std::vector<std::string> out;
    for (auto& call : r.take())
      if (call.ends_with(".update")) out.push_back(call);
    return out;
  };
  s->act = [&] { a->setEnabled(false); };
  e.frame(0.02);
  EXPECT_EQ(updates(), (std::vector<std::string>{"b.update", "c.update"})) << "disabled before its turn";
  s->act = [&] { a->setEnabled(true); };
  e.frame(0.02);
  EXPECT_EQ(updates(), (std::vector<std::string>{"a.update", "b.update", "c.update"})) << "back in its own place";
  // Leaving and rejoining within one pass must neither lose b's turn, nor give it two, nor move it
  // behind c.
  s->act = [&] { b->object().setActive(false), b->object().setActive(true); };
  e.frame(0.02);
  EXPECT_EQ(updates(), (std::vector<std::string>{"a.update", "b.update", "c.update"})) << "off and on again";
  s->act = [&] { e.destroy(&c->object()); };
  e.frame(0.02);
  EXPECT_EQ(updates(), (std::vector<std::string>{"a.update", "b.update"})) << "destroyed before its turn";
  // d is added when this frame's starts are already done. It therefore starts in the next frame
  // and gets its first update there, after the older behaviours.
  s->act = [&] { addHooked(e, r, "d"); };
  e.frame(0.02);
  EXPECT_EQ(updates(), (std::vector<std::string>{"a.update", "b.update"})) << "a newcomer waits for its start";
  e.frame(0.02);
  EXPECT_EQ(updates(), (std::vector<std::string>{"a.update", "b.update", "d.update"}));
}

TEST(Lifecycle, SceneSwitchDestroysAllButSurvivors) {
  Recorder r;
  Engine e;
  auto* stays = addHooked(e, r, "stays");
  auto* goes = addHooked(e, r, "goes");
  e.dontDestroyOnLoad(&stays->object());
  e.frame(0.02);
  r.take();
  Ref<Behaviour> stayRef(stays), goRef(goes);
  bool built = false;
  // The builder captures locals by reference, so they have to live until the frame that runs it.
  // Its own check shows the order: old objects are destroyed first, then the new ones are made.
  e.requestSceneSwitch("Next", [&](Engine& eng) {
    built = true;
    EXPECT_FALSE(goRef) << "old objects are gone before the new scene builds";
    addHooked(eng, r, "new");
    return true;
  });
  e.frame(0.02);
  EXPECT_TRUE(built);
  EXPECT_EQ(e.activeSceneName(), "Next");
  EXPECT_TRUE(stayRef);
  EXPECT_FALSE(goRef);
  auto calls = r.take();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "goes.onDestroy"), calls.end());
  // The new scene does not lose a frame: its objects start, and the survivor updates, within the
  // same frame as the switch.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "new.start"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "stays.update"), calls.end());
}

TEST(Lifecycle, PhysicsStepsFollowScaledGameTime) {
  Recorder r;
  Engine e;
  auto* h = addHooked(e, r, "f");
  (void)h;
  // Counts the physics steps of the given frames alone, since the first take() throws away what
  // was recorded before.
  auto steps = [&](int frames, double dt) {
    r.take();
    test::runFrames(e, frames, dt);
    auto c = r.take();
    return std::count(c.begin(), c.end(), "f.fixedUpdate");
  };
  // Leaves 1/60 s waiting, less than one 0.02 s step. Sixty more frames bring the total to about
  // 1.0167 s, well clear of the 50th step at 1.0 s, so float rounding cannot tip the count to 49.
  e.frame(1.0 / 60);
  EXPECT_EQ(steps(60, 1.0 / 60), 50) << "0.02 s steps: 50 per second";
  Time::setTimeScale(0);
  EXPECT_EQ(steps(60, 1.0 / 60), 0) << "time scale 0 freezes physics";
  Time::setTimeScale(0.5f);
  EXPECT_EQ(steps(60, 1.0 / 60), 25);
  // NaN is in the list because it compares false with everything, so a plain "less than zero" test
  // would let it through.
  for (float refused : {-1.0f, -1e-6f, std::nanf("")}) {
    Time::setTimeScale(refused);
    EXPECT_EQ(Time::timeScale(), 0.5f) << refused << " is refused";
  }
  EXPECT_EQ(steps(60, 1.0 / 60), 25);
  Time::setTimeScale(1);
  // The 1/60 s left over counts here: 1/3 + 1/60 = 0.35 s holds 17 steps (0.34 s) and leaves 0.01
  // s. The cap alone would give 16.
  EXPECT_EQ(steps(1, 5.0), 17) << "a long frame is capped to 1/3 s of game time";
  // Three capped frames add 1 s to the 0.01 s left, which makes 50 steps. Had the uncapped rest of
  // the 5 s been kept, there would be far more.
  EXPECT_EQ(steps(3, 5.0), 50) << "and leaves no backlog behind";
}

TEST(Lifecycle, FindsByTagNameTypeAndRelatives) {
  Engine e;
  auto* root = e.createObject("Root");
  auto* a = e.createObject("A", root);
  auto* b = e.createObject("B", a);
  b->setTag("Player");
  // Declared inside the test, so the one on b is the only one a search by type can meet.
  struct Marker : Behaviour {};
  auto* m = b->addComponent<Marker>();
  EXPECT_EQ(e.findWithTag("Player"), b);
  EXPECT_EQ(e.find("B"), b);
  EXPECT_EQ(e.find("Root/A/B"), b);
  EXPECT_EQ(e.findObjectOfType<Marker>(), m);
  EXPECT_EQ(root->getComponentInChildren<Marker>(), m);
  EXPECT_EQ(b->getComponentInParent<Marker>(), m);
  // The search covers the object itself and those above it. The Marker sits on b, below a, so it
  // is not found from here.
  EXPECT_EQ(a->getComponentInParent<Marker>(), nullptr);
  a->setActive(false);
  EXPECT_EQ(e.findWithTag("Player"), nullptr) << "inactive objects are not found";
  EXPECT_EQ(e.findObjectOfType<Marker>(), nullptr);
  EXPECT_EQ(e.findObjectOfType<Marker>(true), m);
}

TEST(Lifecycle, WorldAndLocalPlacementAgree) {
  Engine e;
  auto* p = e.createObject("p");
  p->setLocalPosition({10, 0, 0});
  p->setLocalEulerAngles({0, 90, 0});
  p->setLocalScale({2, 2, 2});
  auto* c = e.createObject("c", p);
  c->setLocalPosition({0, 0, 1});
  // +Z in a parent turned 90 degrees about Y is +X; scaled by 2
  EXPECT_NEAR(c->position().x, 12, 1e-4);
  EXPECT_NEAR(c->position().z, 0, 1e-4);
  c->setPosition({10, 5, 0});
  // The parent stands at y 0, its turn about Y leaves y alone and its scale is 2, so a world y of
  // 5 becomes 5 / 2 = 2.5.
  EXPECT_NEAR(c->localPosition().y, 2.5f, 1e-4);
  c->setParent(nullptr);
  EXPECT_NEAR(c->position().y, 5, 1e-4) << "reparenting keeps the world pose";
  // c has no turn of its own; its forward is +X purely through the old parent. The dot product is
  // 1 only if that direction survived the move to the root.
  EXPECT_NEAR(glm::dot(c->forward(), Vec3(1, 0, 0)), 1, 1e-4);
}

}  // namespace
}  // namespace mp

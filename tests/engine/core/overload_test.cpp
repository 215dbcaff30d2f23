// Operations of one name told apart by their argument's kind, and content
// bindings that pick the overload or show and hide an object.

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/event.h"
#include "engine/core/registry.h"
#include "tests/engine/core/test_support.h"

namespace mp::test {
namespace {

// Records which overload ran and with what, so a test can tell calls of the same name apart. The
// float is stored as ten times its value, cut to an integer: 0.5 gives "Show(5)" and 0.25 gives
// "Show(2)".
class Shower : public Behaviour {
 public:
  std::vector<std::string> calls;
  void Show() { calls.push_back("Show()"); }
  void Show(float t) { calls.push_back("Show(" + std::to_string(int(t * 10)) + ")"); }
  void Pick(SceneObject* o) { calls.push_back("Pick(" + (o ? o->name() : std::string("-")) + ")"); }
  void Pick() { calls.push_back("Pick()"); }
  void Count(int) { calls.push_back("Count(int)"); }
  void Count(float) { calls.push_back("Count(float)"); }
  // A bare &Shower::Show names two functions, so the overloads without an argument need a cast to
  // pick one. For the others the type given to op settles it. Calling this again replaces the
  // earlier entry, so every fixture may do so.
  static void registerType() {
    TypeRegistry::global()
        .add<Shower>("ShowerForOverloadTest")
        .op("Show", static_cast<void (Shower::*)()>(&Shower::Show))
        .op<float>("Show", &Shower::Show)
        .op<SceneObject*>("Pick", &Shower::Pick)
        .op("Pick", static_cast<void (Shower::*)()>(&Shower::Pick))
        .op<int>("Count", &Shower::Count)
        .op<float>("Count", &Shower::Count);
  }
};

// Content lookups over a fixed set of objects, for bindings built in code.
class Objects : public LoadContext {
 public:
  std::map<std::string, SceneObject*> byId;
  // An unknown id throws instead of giving null, so a misspelt reference in a test's JSON fails at
  // load rather than turning into a binding without a target.
  SceneObject* object(const std::string& id) override {
    auto it = byId.find(id);
    if (it == byId.end()) throw FieldError("", "no object with id \"" + id + "\"");
    return it->second;
  }
  // The bindings in these tests refer to objects only, so the remaining lookups have nothing to
  // return.
  Component* component(const std::string&, const TypeInfo&) override { return nullptr; }
  SceneObject* templateRoot(const std::string&) override { return nullptr; }
  std::shared_ptr<void> asset(std::type_index, const std::string&) override { return nullptr; }
};

class OverloadTest : public ::testing::Test {
 protected:
  // The context is filled last because it needs the pointers to both objects, and bound can
  // resolve "host" and "panel" only after that.
  OverloadTest() {
    Shower::registerType();
    host = engine.createObject("Host");
    shower = host->addComponent<Shower>();
    panel = engine.createObject("Panel");
    ctx.byId = {{"host", host}, {"panel", panel}};
  }
  // Loads an event from a JSON list of bindings, resolving references through ctx. The template
  // arguments are the values the event passes on invoke: none for bound<>, one float for
  // bound<float>.
  template <class... A>
  Event<A...> bound(const char* json) {
    Event<A...> ev;
    FieldTraits<Event<A...>>::load(ev, Json::parse(json), ctx);
    return ev;
  }
  Engine engine;
  // These are borrowed pointers into the engine, which is declared before them and outlives the
  // context that also holds them.
  SceneObject* host;
  SceneObject* panel;
  Shower* shower;
  Objects ctx;
};

TEST_F(OverloadTest, TheArgumentsKindChoosesTheOperation) {
  const TypeInfo& t = typeOf<Shower>();
  struct Case {
    const char* op;
    Arg arg;
    const char* expected;
  };
  const Case cases[] = {
      {"Show", Arg{}, "Show()"},
      {"Show", Arg(0.5f), "Show(5)"},
      {"Show", Arg(2), "Show(20)"},  // an integer converts to the float overload, not dropped
      {"Pick", Arg(Ref<SceneObject>(panel)), "Pick(Panel)"},
      {"Pick", Arg{}, "Pick()"},
      {"Count", Arg(3), "Count(int)"},
      {"Count", Arg(3.0f), "Count(float)"},
  };
  for (const Case& c : cases) {
    // Without clearing, the size check below would count the calls of earlier cases too.
    shower->calls.clear();
    EXPECT_TRUE(t.call(*shower, c.op, c.arg)) << c.expected;
    ASSERT_EQ(shower->calls.size(), 1u) << c.expected;
    EXPECT_EQ(shower->calls[0], c.expected);
  }
  EXPECT_FALSE(t.call(*shower, "Pick", Arg(std::string("x")))) << "a string fits neither Pick";
  // The one entry is left from the last case in the table, so an unchanged size shows that the
  // refused call ran neither overload.
  ASSERT_EQ(shower->calls.size(), 1u);
}

TEST_F(OverloadTest, TwoOperationsOfOneNameAndKindAreARegistrationError) {
  // The clash lies within one registration chain: both entries have the name Show and take a
  // float, so no argument could choose between them.
  auto clash = [] {
    TypeRegistry::global()
        .add<Shower>("ShowerForOverloadTest")
        .op<float>("Show", &Shower::Show)
        .op<float>("Show", &Shower::Show);
  };
  EXPECT_THROW(clash(), RegistrationError);
  // Registering the whole type again is not a clash: it replaces the earlier entry.
  EXPECT_NO_THROW(Shower::registerType());
  // Two is the overload without an argument plus the float one. A larger count would mean that
  // repeated registration adds to the old entry instead of replacing it.
  int shows = 0;
  for (auto& o : typeOf<Shower>().ops) shows += o.name == "Show";
  EXPECT_EQ(shows, 2);
}

TEST_F(OverloadTest, BindingsChooseTheOverloadByTheirArgumentOrTheEventsValue) {
  // The argument written in a binding selects the overload: none gives Show(), the number 1.5
  // gives "Show(15)", and an object reference gives Pick with the panel.
  auto click = bound<>(R"([{"target": {"ref": "host"}, "call": "Show"},
                           {"target": {"ref": "host"}, "call": "Show", "arg": 1.5},
                           {"target": {"ref": "host"}, "call": "Pick", "arg": {"ref": "panel"}}])");
  click.invoke();
  EXPECT_EQ(shower->calls, (std::vector<std::string>{"Show()", "Show(15)", "Pick(Panel)"}));

  shower->calls.clear();
  auto slider = bound<float>(R"([{"target": {"ref": "host"}, "call": "Show"}])");
  slider.invoke(0.25f);
  EXPECT_EQ(shower->calls, (std::vector<std::string>{"Show(2)"})) << "a slider passes its value to Show(float)";

  Objects& c = ctx;
  Event<> bad;
  // Neither Pick takes text, and this is refused while loading, before anything is invoked.
  EXPECT_THROW(FieldTraits<Event<>>::load(bad, Json::parse(R"([{"target": {"ref": "host"}, "call": "Pick",
                                                                 "arg": "text"}])"), c),
               FieldError);
}

TEST_F(OverloadTest, ABindingShowsOrHidesAnObjectWithoutABehaviour) {
  auto open = bound<>(R"([{"target": {"ref": "panel"}, "call": "SetActive", "arg": false},
                          {"target": {"ref": "host"}, "call": "Show"}])");
  open.invoke();
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(shower->calls.size(), 1u);
  auto show = bound<>(R"([{"target": {"ref": "panel"}, "call": "SetActive", "arg": true}])");
  show.invoke();
  EXPECT_TRUE(panel->activeSelf());

  // A copy's bindings point at the copy's own objects.
  Event<> copied;
  // The map sends panel to other, so copying the event retargets its binding. Invoking the copy
  // then hides other and leaves panel as it was.
  Remap r;
  SceneObject* other = engine.createObject("Other");
  r.map[panel] = other;
  FieldTraits<Event<>>::copy(copied, bound<>(R"([{"target": {"ref": "panel"}, "call": "SetActive", "arg": false}])"), r);
  copied.invoke();
  EXPECT_FALSE(other->activeSelf());
  EXPECT_TRUE(panel->activeSelf());

  // A destroyed object is skipped.
  engine.destroy(other);
  // Destruction waits for the end of a frame, so without this one the object would still exist and
  // the call below would not exercise the skip.
  runFrames(engine, 1);
  EXPECT_NO_FATAL_FAILURE(copied.invoke());

  Event<> bad;
  EXPECT_THROW(FieldTraits<Event<>>::load(bad, Json::parse(R"([{"target": {"ref": "panel"}, "call": "SetActive"}])"), ctx),
               FieldError)
      << "SetActive needs true or false";
}

}  // namespace
}  // namespace mp::test

// Content files: a good scene builds with every kind of field and reference;
// each bad file gives the message that names its file, place and fault, and
// builds nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/content/content_check.h"
#include "engine/content/scene_builder.h"
#include "engine/content/scene_manager.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace mp {
namespace {

// Runs JSON content through the engine's builder and scene manager and compares the objects that
// come out, or the error reported, with fixed expectations. The fixture registers the test types
// once, then gives a test its own copy of the content folder, where write() adds or replaces
// files. Some tests hand a parsed document straight to SceneBuilder, which stages a tree that they
// inspect and then discard; others go through SceneManager and run frames before they look the
// objects up in the engine. The content root is shared by the whole process, so it has to be set
// before a file is read.
enum class Mood { Calm, Angry };

// Element of Gadget::options and not a component of its own: content writes it as a plain JSON
// object inside a list. Its preview shows that a reference is resolved even this deep, in a record
// within a list.
struct Option {
  std::string optionName;
  int price = 0;
  Ref<SceneObject> preview;
  // The strings are the keys a file may use, so {"optionName": "a"} is accepted while {"prise": 1}
  // is refused with the place of that key. A new member has to be listed here before content can
  // set it.
  static void describe(RecordFields<Option>& f) {
    f.field("optionName", &Option::optionName).field("price", &Option::price).field("preview", &Option::preview);
  }
};

// Carries the fields that the good and bad scenes set. They start at plain defaults, so a count of
// 3 after a load can only have come from content. total and pings are not registered and change
// only through Add and Ping, which makes them a record of event calls.
struct Gadget : Behaviour {
  int count = 0;
  float speed = 0;
  std::string label;
  Mood mood = Mood::Calm;
  std::vector<Vec3> points;
  std::vector<float> heights;
  Color tint;
  Quat turn{1, 0, 0, 0};
  // Written in content as {"ref": id}, just like buddy below. The member's type decides what the
  // id yields: the object itself here, the Gadget on that object for buddy.
  Ref<SceneObject> target;
  Ref<Gadget> buddy;
  TemplateRef prefab;
  // Content gives a list of entries with a target, a call and, where the operation takes one, an
  // arg; invoke() then runs those operations on the targets.
  Event<> onClick;
  std::vector<Option> options;
  int total = 0;
  int pings = 0;
  // Registered with runtime() and not field(), so a file that names it is refused with a message
  // of its own and not as an unknown field.
  int secret = 0;
  void Add(int n) { total += n; }
  void Ping() { ++pings; }
};

/// Sits before a Gadget on a referenced object, so a reference must pick by type.
struct Spare : Behaviour {};

class ContentTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The registry is global, so registration belongs
  // here and not in SetUp, which would repeat it for each test.
  static void SetUpTestSuite() {
    TypeRegistry::global().addEnum<Mood>("Mood", {{"Calm", 0}, {"Angry", 1}});
    // These strings are the names used in files and error messages: "Gadget" as a component's
    // type, "count" as a key, "Add" as a call. range(-100, 100) applies to heights, the field
    // registered just before it, which is why a height of 500 fails to load.
    TypeRegistry::global()
        .add<Gadget>("Gadget")
        .field("count", &Gadget::count)
        .field("speed", &Gadget::speed)
        .field("label", &Gadget::label)
        .field("mood", &Gadget::mood)
        .field("points", &Gadget::points)
        .field("heights", &Gadget::heights).range(-100, 100)
        .field("tint", &Gadget::tint)
        .field("turn", &Gadget::turn)
        .field("target", &Gadget::target)
        .field("buddy", &Gadget::buddy)
        .field("prefab", &Gadget::prefab)
        .field("onClick", &Gadget::onClick)
        .field("options", &Gadget::options)
        .runtime("secret", &Gadget::secret)
        .op("Add", &Gadget::Add)
        .op("Ping", &Gadget::Ping);
    TypeRegistry::global().add<Spare>("Spare");
  }
  // Gives the test a folder named after itself, so files written by one test do not turn up in
  // another.
  void SetUp() override {
    dir_ = std::filesystem::path(MP_BINARY_DIR) / "content-test" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Leftovers of an earlier run have to go first: the recursive copy below has no overwrite
    // option and would throw on a file that already exists.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::copy(MP_CONTENT_TEST_DIR, dir_, std::filesystem::copy_options::recursive);
    Assets::setContentRoot(dir_.string());
  }
  // Replaces the whole file at a path relative to the test's folder, making parent folders first
  // because ofstream does not. The stream is a temporary that closes at the end of its statement,
  // so a time stamp set after write() returns is not moved by a late flush.
  void write(const std::string& rel, const std::string& text) {
    std::filesystem::create_directories((dir_ / rel).parent_path());
    std::ofstream(dir_ / rel) << text;
  }
  std::filesystem::path dir_;
};

TEST_F(ContentTest, GoodSceneBuildsEveryKindOfField) {
  Engine e;
  SceneManager sm;
  e.addSystem(&sm);
  ASSERT_TRUE(sm.loadScene("Good"));
  e.frame(1.0 / 60);
  EXPECT_EQ(e.activeSceneName(), "Good");
  SceneObject* mgr = e.find("Manager");
  ASSERT_NE(mgr, nullptr);
  auto* g = mgr->getComponent<Gadget>();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->count, 3);
  EXPECT_FLOAT_EQ(g->speed, 1.5f);
  EXPECT_EQ(g->label, "hello");
  EXPECT_EQ(g->mood, Mood::Angry);
  EXPECT_EQ(g->points, (std::vector<Vec3>{{1, 2, 3}, {4, 5, 6}}));
  EXPECT_NEAR(g->tint.r, 1, 1e-6);
  // An alpha byte of 128 (hex 80) is scaled by 255, not 256, giving about 0.502; the tolerance is
  // tight enough to tell that from 0.5.
  EXPECT_NEAR(g->tint.a, 128 / 255.0, 1e-6);
  // The dot product is 1 only when the turned forward vector lands on right. A turn the other way
  // would give -1, so the sense of rotation is checked as well as the angle.
  EXPECT_NEAR(glm::dot(g->turn * kForward, kRight), 1, 1e-5) << "90 degrees about Y turns forward to right";
  ASSERT_TRUE(g->target);
  EXPECT_EQ(g->target->name(), "Panel");
  EXPECT_FALSE(g->target->activeSelf());
  EXPECT_EQ(g->target->layer(), 5);
  EXPECT_EQ(g->buddy.get(), g->target->getComponent<Gadget>());
  ASSERT_TRUE(g->prefab);
  EXPECT_TRUE(g->prefab.get()->isTemplate());

  ASSERT_EQ(g->options.size(), 1u);
  EXPECT_EQ(g->options[0].optionName, "Germany");
  EXPECT_EQ(g->options[0].price, 100);
  EXPECT_EQ(g->options[0].preview.get(), g->target.get());

  // total starts at 0, so 5 and 1 after one invoke() mean that Add received its argument from the
  // file and Ping ran exactly once.
  g->onClick.invoke();
  EXPECT_EQ(g->total, 5);
  EXPECT_EQ(g->pings, 1);

  SceneObject* bus2 = e.find("Bus Two");
  ASSERT_NE(bus2, nullptr);
  // The template holds count 4, as checked at the end of the test. Seeing 9 here and 4 there shows
  // that the override went into the instance alone.
  EXPECT_EQ(bus2->getComponent<Gadget>()->count, 9) << "instance fields override the template";
  EXPECT_EQ(bus2->tag(), "Player");
  EXPECT_NEAR(bus2->position().x, 10, 1e-5);
  auto* flag = bus2->find("Back Flag");
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(bus2->getComponent<Gadget>()->target.get(), flag) << "references inside a template point into the copy";

  // the template itself is shared and untouched
  EXPECT_EQ(g->prefab.get()->getComponent<Gadget>()->count, 4);
}

TEST_F(ContentTest, BadFilesNameTheFileThePlaceAndTheFault) {
  // One row: a label for failure output, the text written to scenes/Bad.json, and the start that
  // the error message must have.
  struct Case {
    const char* what;
    const char* text;
    const char* message;
  };
  // A message gives file, place and fault, with list positions counted from 0: /points/1/1 is the
  // "x" in the second point, [1,"x",3]. Text that does not parse has no such place and gets line
  // and column; in { "objects": [ } the closing brace is character 16. A fault in a template keeps
  // the place of the object that uses it and adds the template's path.
  const Case cases[] = {
      {"not JSON", "{ \"objects\": [ }", "scenes/Bad.json: line 1, column 16: syntax error"},
      {"no object list", "{}", "scenes/Bad.json: /objects: expected a list of objects"},
      {"unknown top key", R"({"objects": [], "lights": 1})", "scenes/Bad.json: /lights: unknown key \"lights\""},
      {"unknown type", R"({"objects": [{"name": "a", "components": [{"type": "Nope"}]}]})",
       "scenes/Bad.json: /objects/0/components/0/type: unknown type \"Nope\""},
      {"unknown field", R"({"objects": [{"components": [{"type": "Gadget", "cuont": 1}]}]})",
       "scenes/Bad.json: /objects/0/components/0/cuont: Gadget has no field \"cuont\""},
      {"wrong kind", R"({"objects": [{"components": [{"type": "Gadget", "count": "three"}]}]})",
       "scenes/Bad.json: /objects/0/components/0/count: expected an integer, got a string"},
      {"float for int", R"({"objects": [{"components": [{"type": "Gadget", "count": 1.5}]}]})",
       "scenes/Bad.json: /objects/0/components/0/count: expected an integer, got a number"},
      {"bad list element", R"({"objects": [{"components": [{"type": "Gadget", "points": [[1,2,3],[1,"x",3]]}]}]})",
       "scenes/Bad.json: /objects/0/components/0/points/1/1: expected a number, got a string"},
      {"missing id", R"({"objects": [{"components": [{"type": "Gadget", "target": {"ref": "ghost"}}]}]})",
       "scenes/Bad.json: /objects/0/components/0/target: no object with id \"ghost\" in this file"},
      {"component missing", R"({"objects": [{"id": "x"}, {"components": [{"type": "Gadget", "buddy": {"ref": "x"}}]}]})",
       "scenes/Bad.json: /objects/1/components/0/buddy: object \"x\" has no Gadget"},
      {"duplicate id", R"({"objects": [{"id": "x"}, {"id": "x"}]})", "scenes/Bad.json: /objects/1/id: duplicate id \"x\""},
      {"bad enum", R"({"objects": [{"components": [{"type": "Gadget", "mood": "Sad"}]}]})",
       "scenes/Bad.json: /objects/0/components/0/mood: no value \"Sad\" in enum Mood"},
      {"runtime field", R"({"objects": [{"components": [{"type": "Gadget", "secret": 1}]}]})",
       "scenes/Bad.json: /objects/0/components/0/secret: Gadget.secret is set at run time, not in content"},
      {"layer range", R"({"objects": [{"layer": 40}]})", "scenes/Bad.json: /objects/0/layer: layer 40 is outside 0..31"},
      {"missing template", R"({"objects": [{"template": "templates/none.json"}]})",
       "scenes/Bad.json: /objects/0/template: in templates/none.json: cannot be read: No such file or directory"},
      {"template includes itself", R"({"objects": [{"template": "templates/loop.json"}]})",
       "scenes/Bad.json: /objects/0/template: in templates/loop.json: template includes itself"},
      {"unknown operation", R"({"objects": [{"id": "m", "components": [{"type": "Gadget", "onClick": [{"target": {"ref": "m"}, "call": "Fly"}]}]}]})",
       "scenes/Bad.json: /objects/0/components/0/onClick/0/call: no component of \"m\" has an operation Fly"},
      {"argument kind", R"({"objects": [{"id": "m", "components": [{"type": "Gadget", "onClick": [{"target": {"ref": "m"}, "call": "Add", "arg": "x"}]}]}]})",
       "scenes/Bad.json: /objects/0/components/0/onClick/0/arg: Gadget.Add takes an integer, not a string"},
      {"argument missing", R"({"objects": [{"id": "m", "components": [{"type": "Gadget", "onClick": [{"target": {"ref": "m"}, "call": "Add"}]}]}]})",
       "scenes/Bad.json: /objects/0/components/0/onClick/0: Gadget.Add needs an \"arg\" (an integer)"},
      {"bad colour", R"({"objects": [{"components": [{"type": "Gadget", "tint": "red"}]}]})",
       "scenes/Bad.json: /objects/0/components/0/tint: expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"red\""},
      {"unknown record field", R"({"objects": [{"components": [{"type": "Gadget", "options": [{"optionName": "a"}, {"prise": 1}]}]}]})",
       "scenes/Bad.json: /objects/0/components/0/options/1/prise: Option has no field \"prise\""},
      {"bad record value", R"({"objects": [{"components": [{"type": "Gadget", "options": [{"price": "free"}]}]}]})",
       "scenes/Bad.json: /objects/0/components/0/options/0/price: expected an integer, got a string"},
      {"bad placement", R"({"objects": [{"position": [1, 2]}]})", "scenes/Bad.json: /objects/0/position: expected 3 numbers, got 2"},
      {"bad rotation element", R"({"objects": [{"rotation": [0, "quarter", 0]}]})", "scenes/Bad.json: /objects/0/rotation/1: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("scenes/Bad.json", c.text);
    // A new engine and manager for each row, so the check for empty roots at the end cannot be
    // upset by an earlier row.
    Engine e;
    SceneManager sm;
    e.addSystem(&sm);
    std::string message;
    try {
      // Reading stays inside the try as well, since a syntax error can surface here, before
      // buildScene has a document to work on.
      auto doc = readContentJson("scenes/Bad.json");
      StagedScene s = SceneBuilder(e).buildScene("scenes/Bad.json", doc);
      // Reached only if a bad scene builds after all. The staged tree is given back, message stays
      // empty and the comparison below fails.
      SceneBuilder(e).discard(s);
    } catch (ContentError& err) {
      message = err.what();
    }
    // Only the start is compared, so a row may stop early: the rotation row ends after the place
    // and leaves the wording of the fault open. A message that is too short still fails, since
    // substr returns just what there is.
    EXPECT_EQ(message.substr(0, std::string(c.message).size()), c.message) << message;
    EXPECT_FALSE(sm.loadScene("Bad")) << "a bad scene is never switched in";
    e.frame(1.0 / 60);
    EXPECT_TRUE(e.roots().empty()) << "nothing half-loaded runs";
  }
}

/// Everything content sets on a staged tree, references by path.
std::string describe(const SceneObject& o) {
  // Turns a tree into text so that two builds can be compared as strings. References are written
  // as paths, with "-" for none, because the addresses differ from build to build even when the
  // trees match.
  std::ostringstream out;
  auto v3 = [&](Vec3 v) { out << v.x << "," << v.y << "," << v.z << " "; };
  auto at = [](const SceneObject* x) { return x ? x->path() : std::string("-"); };
  out << "[" << o.name() << " tag=" << o.tag() << " layer=" << o.layer() << " active=" << o.activeSelf()
      << " template=" << o.isTemplate() << " ";
  v3(o.localPosition());
  v3(o.localScale());
  Quat q = o.localRotation();
  out << q.w << "," << q.x << "," << q.y << "," << q.z;
  for (auto& c : o.components()) {
    out << " " << c->type().name;
    // Components of other types add only their type name. Of a Gadget, points and options enter by
    // length and tint by its red part; a new field has to be printed here before the rebuild tests
    // compare it.
    if (auto* g = dynamic_cast<const Gadget*>(c.get())) {
      out << "(" << g->count << " " << g->speed << " " << g->label << " " << int(g->mood) << " " << g->points.size()
          << " " << g->tint.r << " " << at(g->target.get()) << " " << (g->buddy ? at(&g->buddy->object()) : "-") << " "
          << (g->prefab ? g->prefab.get()->name() : "-") << " " << g->options.size() << ")";
    }
  }
  // Recurses depth first in child order, and the brackets keep the nesting, so a moved or
  // reordered child changes the text.
  for (auto* ch : o.children()) out << describe(*ch);
  out << "]";
  return out.str();
}

TEST_F(ContentTest, AKeptParseBuildsAgainAsItFirstBuilt) {
  // Plain objects named by name, by id and by neither; instances with
  // overrides, children and a scalar scale; references before and after
  // their target; inactive parents of inactive children.
  write("scenes/Twice.json", R"({"objects": [
    {"id": "a", "components": [{"type": "Gadget", "count": 1, "target": {"ref": "late"}, "buddy": {"ref": "inst"}}]},
    {"components": [{"type": "Spare"}, {"type": "Gadget", "label": "x", "points": [[1, 2, 3]]}]},
    {"name": "Outer", "active": false, "tag": "Finish", "layer": 7, "rotation": [0, 45, 0], "scale": [1, 2, 3],
     "children": [{"id": "late", "name": "Inner", "active": false, "position": [0, 1, 0],
                   "children": [{"name": "Leaf", "components": [{"type": "Gadget", "mood": "Angry"}]}]}]},
    {"template": "templates/bus.json", "id": "inst", "name": "Copy", "tag": "Untagged", "scale": 2,
     "position": [5, 0, 0], "rotation": [0, 0, 0, 1], "fields": {"Gadget": {"count": 7, "label": "over"}},
     "children": [{"name": "Extra", "components": [{"type": "Gadget", "target": {"ref": "a"}}]}]},
    {"template": "templates/bus.json", "active": false}
  ], "settings": {}})");
  Engine e;
  auto doc = readContentJson("scenes/Twice.json");
  // Builds, describes and discards one staged scene. A null plan picks the overload without a
  // record; otherwise the caller's shared_ptr is passed by reference, so the builder can fill or
  // replace it. The text is taken before discard(), which ends the staged objects.
  auto build = [&](std::shared_ptr<ScenePlan>* plan, const Json& from) {
    StagedScene s = plan ? SceneBuilder(e).buildScene("scenes/Twice.json", from, *plan)
                         : SceneBuilder(e).buildScene("scenes/Twice.json", from);
    std::string text;
    for (auto* r : s.roots) text += describe(*r) + "\n";
    SceneBuilder(e).discard(s);
    return text;
  };
  const std::string plain = build(nullptr, doc);
  // Guards the comparisons below, which would also hold if every build came out empty.
  ASSERT_NE(plain.find("Copy"), std::string::npos);
  std::shared_ptr<ScenePlan> plan;
  EXPECT_EQ(build(&plan, doc), plain) << "the build that records";
  ASSERT_TRUE(plan);
  // Kept only to compare addresses: later builds from the same document must go on using this
  // record and not swap in a new one.
  auto* kept = plan.get();
  EXPECT_EQ(build(&plan, doc), plain) << "the build that follows the record";
  EXPECT_EQ(build(&plan, doc), plain);
  EXPECT_EQ(plan.get(), kept);

  // A record is followed only for the parse it came from.
  Json other = doc;
  // Object "a" had count 1, and describe() prints count, so following the old record blindly would
  // show up as text equal to plain.
  other["objects"][0]["components"][0]["count"] = 2;
  std::string changed = build(&plan, other);
  EXPECT_NE(changed, plain);
  EXPECT_NE(plan.get(), kept);
  EXPECT_EQ(build(&plan, other), changed);

  // A build that fails keeps no record, and one it had stays untouched.
  Json bad = doc;
  // This Gadget had no count before. A string in an integer field makes the build throw, and none
  // must still be null afterwards.
  bad["objects"][1]["components"][1]["count"] = "many";
  std::shared_ptr<ScenePlan> none;
  EXPECT_THROW(build(&none, bad), ContentError);
  EXPECT_FALSE(none);
}

TEST_F(ContentTest, ALongListOfNumbersIsReadOncePerKeptParseAndEachBuildOwnsItsCopy) {
  Json heights = Json::array();
  // Steps of 0.5 from 0 to 49.5 lie inside the field's range and are exact in a float, so the
  // lists can be compared with == and need no tolerance.
  for (int i = 0; i < 100; ++i) heights.push_back(i * 0.5);
  // The braces spell an object whose "objects" list holds one object, Ground, with a single Gadget
  // in its "components" list.
  Json doc = {{"objects", {{{"name", "Ground"}, {"components", {{{"type", "Gadget"}, {"heights", heights}}}}}}}};
  Engine e;
  std::shared_ptr<ScenePlan> plan;
  // All calls share the one plan captured by reference. The list is copied into got before element
  // 3 is overwritten, so if builds shared storage, the -1 would appear in the next build's result
  // in place of 1.5.
  auto build = [&](const Json& from) {
    StagedScene s = SceneBuilder(e).buildScene("scenes/Ground.json", from, plan);
    std::vector<float> got = s.roots.at(0)->getComponent<Gadget>()->heights;
    s.roots.at(0)->getComponent<Gadget>()->heights[3] = -1;  // a component's own copy
    SceneBuilder(e).discard(s);
    return got;
  };
  const std::vector<float> expected = heights.get<std::vector<float>>();
  // The first pass starts with no record; the next two can use the one it left, and each must
  // still give the untouched list.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(build(doc), expected) << "build " << i;

  Json other = doc;
  other["objects"][0]["components"][0]["heights"][5] = 9;
  std::vector<float> changed = build(other);
  EXPECT_EQ(changed[5], 9.0f) << "another parse is read anew";
  EXPECT_EQ(build(other), changed);

  // Checked as ever, element by element and against the field's range, on every parse.
  for (auto [bad, where] : {std::pair<Json, std::string>{"x", "/heights/70"}, {500, "/heights/70"}}) {
    Json broken = doc;
    // Breaks one element deep in the list, first with a wrong kind ("x"), then with a number
    // outside -100..100 (500). Both must be pinned to index 70, not just to the list.
    broken["objects"][0]["components"][0]["heights"][70] = bad;
    // A try block and not EXPECT_THROW, because the error's pointer is examined afterwards.
    try {
      (void)build(broken);
      ADD_FAILURE() << where << ": a bad list loads";
    } catch (ContentError& err) {
      EXPECT_NE(err.pointer.find(where), std::string::npos) << err.what();
    }
  }
}

TEST_F(ContentTest, ALevelReloadedFromItsKeptParseMatchesItsFirstLoad) {
  Engine e;
  SceneManager sm;
  e.addSystem(&sm);
  std::string first;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(sm.loadScene("Good"));
    e.frame(1.0 / 60);
    std::string now;
    for (auto* r : e.roots()) now += describe(*r) + "\n";
    if (i == 0) first = now;
    else EXPECT_EQ(now, first) << "load " << i;
    SceneObject* mgr = e.find("Manager");
    ASSERT_NE(mgr, nullptr);
    auto* g = mgr->getComponent<Gadget>();
    // Runs after the description is taken. The Gadget is new in each load, so total is 5 every
    // time; a binding left on an earlier load's object would leave this one at 0.
    g->onClick.invoke();
    EXPECT_EQ(g->total, 5) << "bindings resolve to this load's objects";
    EXPECT_EQ(g->options.at(0).preview.get(), g->target.get());
    EXPECT_EQ(e.find("Bus Two")->getComponent<Gadget>()->target.get(), e.find("Bus Two")->find("Back Flag"));
  }
}

TEST_F(ContentTest, BackgroundLoadSwitchesInWhenReady) {
  Engine e;
  SceneManager sm;
  e.addSystem(&sm);
  auto op = sm.loadSceneAsync("Good");
  // How many frames the load takes is not fixed, so the loop polls. The cap of 600 turns a load
  // that never finishes into a failed ASSERT and not a hang.
  for (int i = 0; i < 600 && !op->done; ++i) e.frame(1.0 / 60);
  ASSERT_TRUE(op->done);
  EXPECT_FALSE(op->failed);
  EXPECT_EQ(e.activeSceneName(), "Good");
  EXPECT_NE(e.find("Manager"), nullptr);

  // A scene that does not exist fails at once, before a frame runs. The reload that follows must
  // still bring back Good, so the failed request may not replace the scene to reload.
  auto bad = sm.loadSceneAsync("Missing");
  EXPECT_TRUE(bad->failed);
  EXPECT_TRUE(sm.reloadScene());
  e.frame(1.0 / 60);
  EXPECT_EQ(e.activeSceneName(), "Good");
}

TEST_F(ContentTest, ReloadReadsTheSceneFileAgainOnceItChanges) {
  Engine e;
  SceneManager sm;
  e.addSystem(&sm);
  auto edit = [&](const std::string& text) {
    auto before = std::filesystem::last_write_time(dir_ / "scenes/Edited.json");
    write("scenes/Edited.json", text);
    // A coarse file clock could keep the time: an edit always moves it on here.
    std::filesystem::last_write_time(dir_ / "scenes/Edited.json", before + std::chrono::seconds(1));
  };
  write("scenes/Edited.json", R"({"objects": [{"name": "Alpha"}]})");
  ASSERT_TRUE(sm.loadScene("Edited"));
  e.frame(1.0 / 60);
  ASSERT_NE(e.find("Alpha"), nullptr);
  ASSERT_TRUE(sm.loadScene("Edited"));
  e.frame(1.0 / 60);
  EXPECT_NE(e.find("Alpha"), nullptr) << "an unchanged file loads as before";

  // Alpha and Gamma have five letters each, so a check by size alone would miss this edit; edit()
  // moves the file time for that reason.
  edit(R"({"objects": [{"name": "Gamma"}]})");  // the same size
  ASSERT_TRUE(sm.loadScene("Edited"));
  e.frame(1.0 / 60);
  EXPECT_EQ(e.find("Alpha"), nullptr);
  EXPECT_NE(e.find("Gamma"), nullptr);

  // The text stops after the inner object and leaves the list and the outer object open, so it
  // cannot parse.
  edit(R"({"objects": [{"name": "Gamma"})");
  EXPECT_FALSE(sm.loadScene("Edited")) << "a broken edit is reported, not hidden by the last good parse";
  e.frame(1.0 / 60);
  EXPECT_NE(e.find("Gamma"), nullptr) << "the running scene keeps running";
}

TEST_F(ContentTest, AParseStartedAheadLoadsTheFileAsItStandsAtTheLoad) {
  auto stamp = [&](const std::string& text, int second) {
    write("scenes/Ahead.json", text);
    // A coarse file clock could keep the time: every version gets a time of its own.
    std::filesystem::last_write_time(dir_ / "scenes/Ahead.json",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(second));
  };
  const std::string alpha = R"({"objects": [{"name": "Alpha"}]})", gamma = R"({"objects": [{"name": "Gamma"}]})";
  struct Case {
    const char* what;
    std::string prefetched;  ///< the file when the parse starts ahead
    std::string loaded;      ///< the file when the load comes ("" = unchanged)
    const char* other;       ///< a different scene parsed ahead instead, if any
    const char* expect;      ///< the object the load shows; nullptr: the load fails
  };
  const Case cases[] = {
      {"taken as parsed", alpha, "", nullptr, "Alpha"},
      {"edited in between (same size)", alpha, gamma, nullptr, "Gamma"},
      {"another scene ahead", alpha, "", "Good", "Alpha"},
      {"broken: fails at the load", R"({"objects": [{"name": "Alpha"})", "", nullptr, nullptr},
      {"broken ahead, mended in between", R"({"objects": [{"name": "Alpha"})", gamma + " ", nullptr, "Gamma"},
  };
  // Grows with every stamp across the rows, so each version gets a later time than the one before:
  // the first row uses 1, the second 2 and 3, the third 4.
  int second = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine e;
    SceneManager sm;
    e.addSystem(&sm);
    stamp(c.prefetched, ++second);
    // prefetch is static, so a parse started ahead is not tied to the manager that loads the scene
    // later.
    SceneManager::prefetch(c.other ? c.other : "Ahead");
    if (!c.loaded.empty()) stamp(c.loaded, ++second);
    // A broken file shows as a failed load. No scene comes in, so the row ends here without a
    // frame or a lookup.
    if (!c.expect) {
      EXPECT_FALSE(sm.loadScene("Ahead"));
      continue;
    }
    ASSERT_TRUE(sm.loadScene("Ahead"));
    e.frame(1.0 / 60);
    EXPECT_NE(e.find(c.expect), nullptr);
  }
  SceneManager::prefetch("Missing");  // no such scene: nothing starts, nothing fails
  Engine e;
  SceneManager sm;
  e.addSystem(&sm);
  EXPECT_FALSE(sm.loadScene("Missing"));
}

TEST_F(ContentTest, CheckReportsEveryBrokenFileOnce) {
  write("scenes/Broken.json", R"({"objects": [{"components": [{"type": "Nope"}]}]})");
  Engine e;
  // Takes no list of files: loop.json comes with the copied folder and was not written by this
  // test, yet it has to be found.
  auto errors = checkAllContent(e);
  std::vector<std::string> files;
  // Comparing whole vectors checks order and number too, so a file reported twice or a complaint
  // about a good file fails the test.
  for (auto& err : errors) files.push_back(err.file);
  // loop.json is broken on its own; Broken.json names an unknown type
  EXPECT_EQ(files, (std::vector<std::string>{"templates/loop.json", "scenes/Broken.json"}));
}

TEST_F(ContentTest, PathsStayInsideTheContentFolder) {
  // Three ways out: climbing at once, an absolute path, and a path that enters scenes but then
  // climbs two levels, ending one above the root.
  for (const char* p : {"../secret.json", "/etc/passwd", "scenes/../../x.json"}) {
    SCOPED_TRACE(p);
    EXPECT_THROW((void)readContentJson(p), ContentError);
  }
  // Joined to the scenes folder, this name would lead back to the real scenes/Good.json, so a
  // plain look at the disk would find it. The answer has to be false because of the climb itself.
  EXPECT_FALSE(SceneManager::sceneExists("../scenes/Good"));
  EXPECT_THROW((void)Assets::load(typeid(int), "../x.png"), std::runtime_error);
}

}  // namespace
}  // namespace mp

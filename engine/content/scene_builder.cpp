/*
 * Turns scene and template JSON into detached object trees, reporting problems as a ContentError
 * with the place in the file. FileScope first creates the objects and components and loads field
 * values afterwards, so a reference may name an object further down the file. What it reads is
 * recorded in a ScenePlan, from which the same parsed document can be built again without walking
 * its objects. Templates are cached as roots and copied for each instance. A finished scene stays
 * staged until attach applies its settings and hands over its roots, or discard drops them.
 */
#include "engine/content/scene_builder.h"

#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include "engine/core/assets.h"
#include "engine/core/input_file.h"
#include "engine/core/engine.h"
#include "engine/core/entity_arena.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/text.h"

namespace mp {

// --- files ------------------------------------------------------------------

Json readContentJson(const std::string& rel) {
  // The test looks for two dots anywhere, so a name such as "a..b.json" is refused as well.
  if (rel.empty() || rel[0] == '/' || rel.find("..") != std::string::npos)
    throw ContentError(rel, "", "content paths are relative to the content folder, without \"..\"");
  std::string text;
  try {
    text = readInputFile(Assets::contentRoot() + "/" + rel);
  } catch (const InputFileError& e) {
    throw ContentError(rel, "", e.what());
  }
  try {
    return parseJsonText(text);
  } catch (JsonTextError& e) {
    // With a line number the position goes into the message and the pointer stays empty; otherwise
    // the error's own pointer says where.
    if (e.line > 0)
      throw ContentError(rel, "", "line " + std::to_string(e.line) + ", column " + std::to_string(e.column) + ": " + e.what());
    throw ContentError(rel, e.pointer, e.what());
  }
}

// --- scene settings ---------------------------------------------------------

namespace {
std::map<std::string, SceneSettings::Handler>& handlers() {
  // Created on the first call, so handlers can be registered during static initialisation whatever
  // the order of the source files.
  static std::map<std::string, SceneSettings::Handler> h;
  return h;
}
}  // namespace

// Registering a key again replaces its earlier handler.
void SceneSettings::registerHandler(const std::string& key, Handler h) { handlers()[key] = std::move(h); }
const SceneSettings::Handler* SceneSettings::handler(const std::string& key) {
  auto it = handlers().find(key);
  return it == handlers().end() ? nullptr : &it->second;
}

// --- building ---------------------------------------------------------------

namespace {

// Makes a key fit as one step of a pointer: "a/b~c" becomes "a~1b~0c". Without this a slash in a
// key would read as two steps.
std::string jsonKey(const std::string& k) {
  // JSON pointer escaping
  std::string out;
  for (char c : k) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

// A component whose values wait for loadFields. It owns nothing: the fields lie in the parsed file
// and the pointer text in a ScenePlan::Part, so both must live until loading is done.
struct PendingFields {
  Component* component;
  const Json* fields;  ///< an object of FIELD: VALUE ("type" skipped)
  const std::string* pointer;
};

}  // namespace

/// What building a scene file read from it: per object (in build order) what it
/// is made from, its header and placement as values, its components' types and
/// field lists. Strings and field values point into the parsed file, which the
/// plan's owner keeps alive with it. Element addresses stay put as it grows.
struct ScenePlan {
  struct Part {
    const TypeInfo* type;
    const Json* fields;
    std::string pointer;  ///< where the component (or override) is in the file
  };
  struct Object {
    int parent = -1;                            ///< index of the parent object, -1 for a root
    const std::string* templatePath = nullptr;  ///< a template instance, else a plain object
    std::string pointer;                        ///< where the object is in the file
    // The name the object is created under, which falls back to the id; the name below comes from
    // the "name" key alone.
    const std::string* createName = nullptr;    ///< nullptr: "Object"
    const std::string* name = nullptr;
    const std::string* tag = nullptr;
    const std::string* id = nullptr;
    int layer = -1;
    bool hasPosition = false, hasScale = false, hasRotation = false;
    Vec3 position{0}, scale{1};
    Quat rotation{1, 0, 0, 0};
    std::vector<const Part*> parts;  ///< components (plain) or field overrides (instance), in file order
  };
  // The document this plan was recorded from. Its address decides whether the plan may be
  // replayed, since the plan's other pointers lead into it.
  const Json* doc = nullptr;
  std::deque<Object> objects;
  std::deque<Part> parts;
  std::vector<int> inactive;  ///< objects switched off once built, in this order
  /// Values read once from nodes of the file (LoadContext::keptValue).
  std::map<std::pair<const Json*, std::type_index>, std::shared_ptr<const void>> kept;
};

namespace {

// One build of one file. Call build for each root, or replay once, then loadFields, and take the
// roots; after an exception call discardAll instead. As the LoadContext it resolves ids among this
// file's own objects, so ids inside an instanced template cannot be reached from here.
class FileScope : public LoadContext {
 public:
  /// Builds record what they read into `record` (or a plan of their own).
  FileScope(Engine& e, std::string file, bool isTemplate, ScenePlan* record = nullptr, ScenePlan* keep = nullptr)
      : e_(e), file_(std::move(file)), template_(isTemplate), record_(record ? record : &own_), keep_(keep) {}

  [[noreturn]] void fail(const std::string& ptr, const std::string& msg) const { throw ContentError(file_, ptr, msg); }

  SceneObject* object(const std::string& id) override {
    auto it = ids_.find(std::string_view(id));
    if (it == ids_.end()) throw FieldError("", "no object with id \"" + id + "\" in this file");
    return it->second.get();
  }
  Component* component(const std::string& id, const TypeInfo& type) override {
    SceneObject* o = object(id);
    for (auto& c : o->components())
      if (type.matches && type.matches(*c)) return c.get();
    throw FieldError("", "object \"" + id + "\" has no " + type.name);
  }
  SceneObject* templateRoot(const std::string& path) override { return TemplateCache::get(e_, path); }
  std::shared_ptr<const void>* keptValue(const Json& node, std::type_index type) override {
    // The first request for a node and type creates an empty slot for the loader to fill; a replay
    // meets the same node address and gets the same slot. Without a kept plan there is no slot,
    // because nothing would outlive the build.
    return keep_ ? &keep_->kept[{&node, type}] : nullptr;
  }
  std::shared_ptr<void> asset(std::type_index type, const std::string& path) override {
    try {
      return Assets::load(type, path);
    } catch (std::exception& ex) {
      // Any loading failure becomes a FieldError with an empty pointer, to which loadFields adds
      // the place of the field.
      throw FieldError("", Assets::explain(ex, path).what());
    }
  }

  // An unlisted key is an error rather than ignored, so a misspelt "postion" is reported instead
  // of leaving the object at its default place.
  void checkKeys(const Json& j, const std::string& ptr, std::initializer_list<std::string_view> allowed) const {
    for (auto& [k, v] : j.items()) {
      bool ok = false;
      for (auto a : allowed) ok |= k == a;
      if (!ok) fail(ptr + "/" + jsonKey(k), "unknown key \"" + k + "\"");
    }
  }

  void placement(ScenePlan::Object& rec, const Json& j, const std::string& ptr) {
    auto vec3 = [&](const char* key, bool& has, Vec3& v) {
      auto it = j.find(key);
      if (it == j.end()) return;
      has = true;
      try {
        // A single number scales all axes alike: 2 gives (2, 2, 2).
        if (std::string_view(key) == "scale" && it->is_number()) {
          v = Vec3(it->get<float>());
          return;
        }
        FieldTraits<Vec3>::load(v, *it, *this);
      } catch (FieldError& e) {
        fail(ptr + "/" + key + e.pointer, e.what());
      }
    };
    vec3("position", rec.hasPosition, rec.position);
    vec3("scale", rec.hasScale, rec.scale);
    if (auto it = j.find("rotation"); it != j.end()) {
      rec.hasRotation = true;
      try {
        FieldTraits<Quat>::load(rec.rotation, *it, *this);
      } catch (FieldError& e) {
        fail(ptr + "/rotation" + e.pointer, e.what());
      }
    }
  }

  /// The string at `key`, or nullptr when absent; an error when not a string.
  const std::string* text(const Json& j, const char* key, const std::string& ptr, const char* what) const {
    auto it = j.find(key);
    if (it == j.end()) return nullptr;
    if (!it->is_string()) fail(ptr + "/" + key, std::string("expected ") + what + ", got " + detail::jsonKindName(*it));
    // Points into the document instead of copying, so the result is good only while the document
    // lives.
    return it->get_ptr<const std::string*>();
  }

  bool flag(const Json& j, const char* key, const std::string& ptr, bool def, const char* what) const {
    auto it = j.find(key);
    if (it == j.end()) return def;
    if (!it->is_boolean()) fail(ptr + "/" + key, std::string("expected ") + what + ", got " + detail::jsonKindName(*it));
    return it->get<bool>();
  }

  void readHeader(ScenePlan::Object& rec, const Json& j, const std::string& ptr) {
    rec.name = text(j, "name", ptr, "a name");
    rec.tag = text(j, "tag", ptr, "a tag");
    if (auto it = j.find("layer"); it != j.end()) {
      const Json& lv = *it;
      // A number stored as floating point is refused, even a whole one such as 3.0.
      if (!lv.is_number_integer()) fail(ptr + "/layer", "expected a layer 0..31, got " + detail::jsonKindName(lv));
      // Compared as it was written: a layer beyond 32 bits must not wrap into range.
      const bool inRange = lv.is_number_unsigned() ? lv.get<uint64_t>() <= 31
                                                   : lv.get<int64_t>() >= 0 && lv.get<int64_t>() <= 31;
      if (!inRange) fail(ptr + "/layer", "layer " + lv.dump() + " is outside 0..31");
      rec.layer = int(lv.get<int64_t>());
    }
    rec.id = text(j, "id", ptr, "an id");
    // Has to come before header() enters the id: emplace there would silently keep the first
    // object. A replay skips this test because the recorded build has passed it.
    if (rec.id && ids_.count(*rec.id)) fail(ptr + "/id", "duplicate id \"" + *rec.id + "\"");
    placement(rec, j, ptr);
  }

  // Shared by the first build and replay, so both give the same result. What the file leaves out
  // stays as it is, which lets an instance keep its template's name, tag, layer and placement.
  void header(SceneObject& o, const ScenePlan::Object& rec) {
    if (rec.name) o.setName(*rec.name);
    if (rec.tag) o.setTag(*rec.tag);
    if (rec.layer >= 0) o.setLayer(rec.layer);
    if (rec.id) ids_.emplace(*rec.id, Ref<SceneObject>(&o));
    o.setLocalPosition(rec.hasPosition ? rec.position : o.localPosition());
    o.setLocalScale(rec.hasScale ? rec.scale : o.localScale());
    if (rec.hasRotation) o.setLocalRotation(rec.rotation);
  }

  // Builds one object and, through children(), everything below it. A root has depth 1 and
  // parentIndex -1; parentIndex refers to the plan's objects.
  SceneObject* build(const Json& j, const std::string& ptr, SceneObject* parent, int depth = 1, int parentIndex = -1) {
    if (!j.is_object()) fail(ptr, "expected an object, got " + detail::jsonKindName(j));
    // Bounds the recursion, so an extremely nested file ends in an error and not in a stack
    // overflow.
    if (depth > kMaxObjectDepth)
      fail(ptr, "objects are nested more than " + std::to_string(kMaxObjectDepth) + " levels deep");
    depth_ = depth;
    // Taken before the children are built, so a parent has a lower index than its children, which
    // replay relies on.
    const int index = int(record_->objects.size());
    ScenePlan::Object& rec = record_->objects.emplace_back();
    rec.parent = parentIndex;
    rec.pointer = ptr;
    SceneObject* o = j.contains("template") ? instance(rec, j, ptr, parent) : plain(rec, j, ptr, parent);
    children(*o, j, ptr, index);
    // Inactive objects are built active and switched off last, so a parent's
    // flag does not hide its children while they are built.
    if (!flag(j, "active", ptr, true, "true or false")) {
      // The children are done by now, so an inactive child is listed before its inactive parent;
      // replay keeps that order.
      inactive_.emplace_back(o);
      record_->inactive.push_back(index);
    }
    return o;
  }

  SceneObject* plain(ScenePlan::Object& rec, const Json& j, const std::string& ptr, SceneObject* parent) {
    checkKeys(j, ptr, {"id", "name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children"});
    rec.createName = text(j, "name", ptr, "a name");
    // An object with only "id": "door" is created as "door"; with neither key it becomes "Object".
    if (!rec.createName) rec.createName = text(j, "id", ptr, "an id");
    SceneObject* o = createPlain(rec, parent);
    readHeader(rec, j, ptr);
    header(*o, rec);
    if (auto it = j.find("components"); it != j.end()) {
      const Json& cs = *it;
      if (!cs.is_array()) fail(ptr + "/components", "expected a list of components");
      for (size_t i = 0; i < cs.size(); ++i) component(rec, *o, cs[i], ptr + "/components/" + std::to_string(i));
    }
    return o;
  }

  SceneObject* createPlain(const ScenePlan::Object& rec, SceneObject* parent) {
    SceneObject* o = e_.createDetached(rec.createName ? *rec.createName : std::string("Object"), parent, template_);
    // Parentless objects are noted at once, so that discardAll finds them if a later step of the
    // build fails.
    if (!parent) roots_.push_back(o);
    return o;
  }

  void component(ScenePlan::Object& rec, SceneObject& o, const Json& c, std::string ptr) {
    if (!c.is_object()) fail(ptr, "expected a component {\"type\": ...}, got " + detail::jsonKindName(c));
    auto typeIt = c.find("type");
    if (typeIt == c.end() || !typeIt->is_string()) fail(ptr, "component has no \"type\"");
    const std::string& type = typeIt->get_ref<const std::string&>();
    const TypeInfo* t = TypeRegistry::global().find(type);
    if (!t) fail(ptr + "/type", "unknown type \"" + type + "\"");
    if (!t->create) fail(ptr + "/type", "type \"" + type + "\" cannot be created from content");
    // Goes up the base types too: if B and C both derive from a single type A, an object with a B
    // cannot also get a C.
    for (const TypeInfo* s = t; s; s = s->base)
      if (s->single)
        if (Component* had = o.getComponent(*s))
          fail(ptr + "/type", "a second " + s->name + " on one object (it already has " + had->type().name +
                                  "); an object holds at most one");
    // Parts live in a deque because rec.parts and pending_ hold addresses into it while further
    // parts are appended.
    rec.parts.push_back(&record_->parts.emplace_back(ScenePlan::Part{t, &c, std::move(ptr)}));
    addPart(o, *rec.parts.back());
  }

  // The component exists from here on but its values come in loadFields, so components can refer
  // to each other in either order.
  void addPart(SceneObject& o, const ScenePlan::Part& part) {
    pending_.push_back({o.addComponent(*part.type), part.fields, &part.pointer});
  }

  void children(SceneObject& o, const Json& j, const std::string& ptr, int index) {
    auto it = j.find("children");
    if (it == j.end()) return;
    const Json& ch = *it;
    if (!ch.is_array()) fail(ptr + "/children", "expected a list of objects");
    // Copied before the loop, as each nested build overwrites depth_; reading the member again
    // would count the second child one level too deep.
    const int depth = depth_;
    for (size_t i = 0; i < ch.size(); ++i) build(ch[i], ptr + "/children/" + std::to_string(i), &o, depth + 1, index);
  }

  SceneObject* instance(ScenePlan::Object& rec, const Json& j, const std::string& ptr, SceneObject* parent) {
    checkKeys(j, ptr, {"template", "id", "name", "tag", "layer", "active", "position", "rotation", "scale", "fields", "children"});
    rec.templatePath = text(j, "template", ptr, "a template path");
    static const std::string kNoPath;
    if (!rec.templatePath) rec.templatePath = &kNoPath;
    SceneObject* o = createInstance(rec, parent);
    readHeader(rec, j, ptr);
    header(*o, rec);
    if (auto it = j.find("fields"); it != j.end()) {
      const Json& f = *it;
      if (!f.is_object()) fail(ptr + "/fields", "expected {\"Type\": {FIELD: VALUE}}");
      for (auto& [type, values] : f.items()) {
        std::string fp = ptr + "/fields/" + jsonKey(type);
        const TypeInfo* t = TypeRegistry::global().find(type);
        if (!t) fail(fp, "unknown type \"" + type + "\"");
        // Overrides reach components on the template's root, not those on objects below it.
        if (!o->getComponent(*t)) fail(fp, "the template's root has no " + type);
        if (!values.is_object()) fail(fp, "expected an object of fields");
        rec.parts.push_back(&record_->parts.emplace_back(ScenePlan::Part{t, &values, std::move(fp)}));
        overridePart(*o, *rec.parts.back());
      }
    }
    return o;
  }

  SceneObject* createInstance(const ScenePlan::Object& rec, SceneObject* parent) {
    const std::string& path = *rec.templatePath;
    SceneObject* root;
    try {
      root = TemplateCache::get(e_, path);
    } catch (ContentError& ce) {
      // Each level wraps the error of the template it asked for, so the text reads as a chain:
      // "scenes/a.json: /objects/0/template: in b.json: /object/components/0: ...".
      if (ce.file == path) fail(rec.pointer + "/template", std::string("in ") + ce.what());
      throw;
    }
    // Overrides work on this copy, so the cached root stays as its file describes it.
    SceneObject* o = e_.copyDetached(*root);
    // Inside a template file the copy becomes part of that template and is marked like its other
    // objects.
    if (template_) e_.makeTemplate(o);
    if (parent) o->setParent(parent, false);
    else roots_.push_back(o);
    return o;
  }

  void overridePart(SceneObject& o, const ScenePlan::Part& part) {
    Component* c = o.getComponent(*part.type);
    if (!c) fail(part.pointer, "the template's root has no " + part.type->name);
    pending_.push_back({c, part.fields, &part.pointer});
  }

  /// Builds the objects a plan recorded, in its order, as the build that recorded it did.
  void replay(const ScenePlan& plan) {
    std::vector<SceneObject*> made;
    made.reserve(plan.objects.size());
    for (const auto& rec : plan.objects) {
      // Parents precede their children in the plan, so this entry is already made: a child at
      // index 1 with parent 0 finds made[0].
      SceneObject* parent = rec.parent < 0 ? nullptr : made[size_t(rec.parent)];
      SceneObject* o = rec.templatePath ? createInstance(rec, parent) : createPlain(rec, parent);
      made.push_back(o);
      header(*o, rec);
      for (const auto* part : rec.parts) rec.templatePath ? overridePart(*o, *part) : addPart(*o, *part);
    }
    for (int i : plan.inactive) inactive_.emplace_back(made[size_t(i)]);
  }

  // Runs once all objects, components and ids exist, in three passes: values, then rules, then
  // switching off inactive objects. A rule may therefore compare several fields, whatever their
  // order in the file.
  void loadFields() {
    for (auto& p : pending_) {
      const TypeInfo& t = p.component->type();
      for (auto& [key, value] : p.fields->items()) {
        // This key chose the component's type and is no field, so it is skipped in overrides as
        // well.
        if (key == "type") continue;
        // A lambda, so the pointer text is put together only when there is an error to report.
        auto where = [&, &key = key] { return *p.pointer + "/" + jsonKey(key); };
        const FieldInfo* f = t.field(key);
        if (!f) fail(where(), t.name + " has no field \"" + key + "\"");
        if (f->runtime) fail(where(), t.name + "." + key + " is set at run time, not in content");
        try {
          f->load(*p.component, value, *this);
        } catch (FieldError& e) {
          fail(where() + e.pointer, e.what());
        }
      }
    }
    // Rules over whole components, once every field is in.
    for (auto& p : pending_)
      for (const TypeInfo* t = &p.component->type(); t; t = t->base)
        for (auto& rule : t->rules)
          if (auto problem = rule.check(*p.component)) fail(*p.pointer + "/" + jsonKey(rule.field), *problem);
    // Goes through a Ref, so an object that no longer exists is passed over.
    for (auto& r : inactive_)
      if (auto* o = r.get()) o->setActive(false);
  }

  void discardAll() {
    for (auto* r : roots_) e_.discardDetached(r);
    roots_.clear();
  }

  std::vector<SceneObject*>& roots() { return roots_; }

 private:
  Engine& e_;
  std::string file_;
  bool template_;
  // Recording is unconditional, so this stands in when the caller wants no plan. pending_ then
  // points into it, and it ends with the scope.
  ScenePlan own_;
  ScenePlan* record_;
  ScenePlan* keep_;  ///< the plan kept with the parsed file, if any
  // Ids point into the parsed file, which outlives the build.
  std::unordered_map<std::string_view, Ref<SceneObject>> ids_;
  std::vector<PendingFields> pending_;
  std::vector<SceneObject*> roots_;
  std::vector<Ref<SceneObject>> inactive_;
  int depth_ = 0;  ///< of the object being built
};

struct Templates {
  uint64_t engine = 0;  ///< handles are only meaningful in the engine that made them
  std::map<std::string, Ref<SceneObject>> byPath;
  // Paths whose build is under way. Meeting one again means that a template contains itself,
  // directly or through others.
  std::set<std::string> building;
};
Templates& templates() {
  static Templates t;
  return t;
}

}  // namespace

StagedScene SceneBuilder::buildScene(const std::string& file, const Json& doc) {
  std::shared_ptr<ScenePlan> none;
  return build(file, doc, none, false);
}

// An empty plan is filled by the first build, and later calls with the same document replay it.
// The document must stay alive, unchanged and at the same address as long as the plan is used,
// because it is recognised by address alone.
StagedScene SceneBuilder::buildScene(const std::string& file, const Json& doc, std::shared_ptr<ScenePlan>& plan) {
  return build(file, doc, plan, true);
}

StagedScene SceneBuilder::build(const std::string& file, const Json& doc, std::shared_ptr<ScenePlan>& plan, bool keep) {
  // The scene's objects and components share a few blocks, so it unloads by blocks.
  EntityArena arena;
  EntityArenaScope into(&arena);
  const bool replay = plan && plan->doc == &doc;
  // Stays null when replaying or when nothing is to be kept; FileScope then records into its own
  // plan.
  auto recorded = replay || !keep ? nullptr : std::make_shared<ScenePlan>();
  // The last argument says where kept values go: into the old plan on a replay, into the new one
  // on a first build, nowhere otherwise.
  FileScope scope(engine_, file, false, recorded.get(), replay ? plan.get() : recorded.get());
  StagedScene staged;
  try {
    if (replay) {
      scope.replay(*plan);
    } else {
      if (!doc.is_object()) scope.fail("", "a scene file is an object {\"objects\": [...]}");
      scope.checkKeys(doc, "", {"objects", "settings"});
      // The contains test must come first: indexing a const document with an absent key is
      // undefined.
      if (!doc.contains("objects") || !doc["objects"].is_array()) scope.fail("/objects", "expected a list of objects");
      const Json& objs = doc["objects"];
      for (size_t i = 0; i < objs.size(); ++i) scope.build(objs[i], "/objects/" + std::to_string(i), nullptr);
    }
    scope.loadFields();
    // Settings are not part of the plan, so a replay reads them from the document again. The
    // functions the handlers return wait in staged until attach runs them.
    if (doc.contains("settings")) {
      const Json& s = doc["settings"];
      if (!s.is_object()) scope.fail("/settings", "expected an object");
      for (auto& [key, value] : s.items()) {
        auto* h = SceneSettings::handler(key);
        if (!h) scope.fail("/settings/" + jsonKey(key), "unknown setting \"" + key + "\"");
        try {
          staged.settings.push_back((*h)(value));
        } catch (FieldError& e) {
          scope.fail("/settings/" + jsonKey(key) + e.pointer, e.what());
        }
      }
    }
  } catch (...) {
    // Whatever the failure, the roots made so far are discarded before it goes on to the caller.
    scope.discardAll();
    throw;
  }
  // Handed over only after success, so a failed build leaves the caller's plan as it was.
  if (recorded) {
    recorded->doc = &doc;
    plan = std::move(recorded);
  }
  staged.roots = scope.roots();
  return staged;
}

// Applies the settings before the objects enter the scene. Both lists end up empty, so a later
// discard of the same staged scene does not touch objects the engine has taken over.
void SceneBuilder::attach(StagedScene& s) {
  for (auto& apply : s.settings)
    if (apply) apply();
  engine_.attachToScene(s.roots);
  s.roots.clear();
  s.settings.clear();
}

void SceneBuilder::discard(StagedScene& s) {
  for (auto* r : s.roots) engine_.discardDetached(r);
  s.roots.clear();
}

// Returns the cached root of a template, building it from its file on first use. The root is
// shared between callers, so copy it before changing anything, as createInstance does.
SceneObject* TemplateCache::get(Engine& e, const std::string& path) {
  auto& t = templates();
  if (t.engine != e.serial()) {
    t.byPath.clear();
    t.engine = e.serial();
  }
  if (auto it = t.byPath.find(path); it != t.byPath.end()) {
    // The cached object may have been destroyed meanwhile; the entry is then dropped and the
    // template built anew.
    if (auto* root = it->second.get()) return root;
    t.byPath.erase(it);
  }
  // If a.json instances b.json and b.json instances a.json, the second request for a.json ends
  // here instead of recursing without end. An unfinished template is not yet in byPath, so the
  // lookup above cannot hide this.
  if (t.building.count(path)) throw ContentError(path, "", "template includes itself");
  t.building.insert(path);
  EntityArenaScope heap(nullptr);  // templates outlive the scene that first used them
  // Takes the path out again on return and on exceptions alike. Otherwise a template that failed
  // once would be reported as including itself at the next try.
  struct Done {
    std::string p;
    ~Done() { templates().building.erase(p); }
  } done{path};
  Json doc = readContentJson(path);
  // No plan is passed to keep values in: doc ends with this function, and values keyed by its node
  // addresses would be left with dangling keys.
  FileScope scope(e, path, true);
  SceneObject* root = nullptr;
  try {
    if (!doc.is_object() || !doc.contains("object")) scope.fail("", "a template file is an object {\"object\": {...}}");
    scope.checkKeys(doc, "", {"object"});
    root = scope.build(doc["object"], "/object", nullptr);
    scope.loadFields();
  } catch (...) {
    scope.discardAll();
    throw;
  }
  e.makeTemplate(root);
  // Entered last, so the cache holds finished templates only.
  t.byPath[path] = root;
  return root;
}

// Discards the roots only if they were made in this engine; entries from another one are just
// forgotten, as their handles mean nothing here.
void TemplateCache::clear(Engine& e) {
  if (templates().engine == e.serial())
    for (auto& [p, r] : templates().byPath)
    if (auto* root = r.get()) e.discardDetached(root);
  templates().byPath.clear();
}

}  // namespace mp

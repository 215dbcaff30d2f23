#include "engine/content/scene_builder.h"

#include <fstream>
#include <set>
#include <sstream>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/entity_arena.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/text.h"

namespace mp {

// --- files ------------------------------------------------------------------

Json readContentJson(const std::string& rel) {
  if (rel.empty() || rel[0] == '/' || rel.find("..") != std::string::npos)
    throw ContentError(rel, "", "content paths are relative to the content folder, without \"..\"");
  std::ifstream f(Assets::contentRoot() + "/" + rel, std::ios::binary);
  if (!f) throw ContentError(rel, "", "file not found or unreadable");
  std::stringstream ss;
  ss << f.rdbuf();
  try {
    return parseJsonText(ss.str());
  } catch (JsonTextError& e) {
    if (e.line > 0)
      throw ContentError(rel, "", "line " + std::to_string(e.line) + ", column " + std::to_string(e.column) + ": " + e.what());
    throw ContentError(rel, e.pointer, e.what());
  }
}

// --- scene settings ---------------------------------------------------------

namespace {
std::map<std::string, SceneSettings::Handler>& handlers() {
  static std::map<std::string, SceneSettings::Handler> h;
  return h;
}
}  // namespace

void SceneSettings::registerHandler(const std::string& key, Handler h) { handlers()[key] = std::move(h); }
const SceneSettings::Handler* SceneSettings::handler(const std::string& key) {
  auto it = handlers().find(key);
  return it == handlers().end() ? nullptr : &it->second;
}

// --- building ---------------------------------------------------------------

namespace {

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

struct PendingFields {
  Component* component;
  const Json* fields;  ///< an object of FIELD: VALUE ("type" skipped)
  std::string pointer;
};

class FileScope : public LoadContext {
 public:
  FileScope(Engine& e, std::string file, bool isTemplate) : e_(e), file_(std::move(file)), template_(isTemplate) {}

  [[noreturn]] void fail(const std::string& ptr, const std::string& msg) const { throw ContentError(file_, ptr, msg); }

  SceneObject* object(const std::string& id) override {
    auto it = ids_.find(id);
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
  std::shared_ptr<void> asset(std::type_index type, const std::string& path) override {
    try {
      return Assets::load(type, path);
    } catch (std::exception& ex) {
      throw FieldError("", Assets::explain(ex, path).what());
    }
  }

  void checkKeys(const Json& j, const std::string& ptr, std::initializer_list<const char*> allowed) const {
    for (auto& [k, v] : j.items()) {
      bool ok = false;
      for (auto* a : allowed) ok |= k == a;
      if (!ok) fail(ptr + "/" + jsonKey(k), "unknown key \"" + k + "\"");
    }
  }

  void placement(SceneObject& o, const Json& j, const std::string& ptr) {
    auto vec3 = [&](const char* key, Vec3 def) {
      if (!j.contains(key)) return def;
      Vec3 v;
      try {
        if (std::string(key) == "scale" && j[key].is_number()) return Vec3(j[key].get<float>());
        FieldTraits<Vec3>::load(v, j[key], *this);
      } catch (FieldError& e) {
        fail(ptr + "/" + key + e.pointer, e.what());
      }
      return v;
    };
    o.setLocalPosition(vec3("position", o.localPosition()));
    o.setLocalScale(vec3("scale", o.localScale()));
    if (j.contains("rotation")) {
      Quat q;
      try {
        FieldTraits<Quat>::load(q, j["rotation"], *this);
      } catch (FieldError& e) {
        fail(ptr + "/rotation" + e.pointer, e.what());
      }
      o.setLocalRotation(q);
    }
  }

  template <class T>
  T get(const Json& j, const char* key, const std::string& ptr, T def, const char* what) {
    if (!j.contains(key)) return def;
    const Json& v = j[key];
    if constexpr (std::is_same_v<T, std::string>) {
      if (!v.is_string()) fail(ptr + "/" + key, std::string("expected ") + what + ", got " + detail::jsonKindName(v));
    } else if constexpr (std::is_same_v<T, bool>) {
      if (!v.is_boolean()) fail(ptr + "/" + key, std::string("expected ") + what + ", got " + detail::jsonKindName(v));
    } else {
      if (!v.is_number_integer()) fail(ptr + "/" + key, std::string("expected ") + what + ", got " + detail::jsonKindName(v));
    }
    return v.get<T>();
  }

  void header(SceneObject& o, const Json& j, const std::string& ptr) {
    if (j.contains("name")) o.setName(get<std::string>(j, "name", ptr, "", "a name"));
    if (j.contains("tag")) o.setTag(get<std::string>(j, "tag", ptr, "", "a tag"));
    if (j.contains("layer")) {
      const Json& lv = j["layer"];
      if (!lv.is_number_integer()) fail(ptr + "/layer", "expected a layer 0..31, got " + detail::jsonKindName(lv));
      // Compared as it was written: a layer beyond 32 bits must not wrap into range.
      const bool inRange = lv.is_number_unsigned() ? lv.get<uint64_t>() <= 31
                                                   : lv.get<int64_t>() >= 0 && lv.get<int64_t>() <= 31;
      if (!inRange) fail(ptr + "/layer", "layer " + lv.dump() + " is outside 0..31");
      o.setLayer(int(lv.get<int64_t>()));
    }
    if (j.contains("id")) {
      std::string id = get<std::string>(j, "id", ptr, "", "an id");
      if (!ids_.emplace(id, Ref<SceneObject>(&o)).second) fail(ptr + "/id", "duplicate id \"" + id + "\"");
    }
    placement(o, j, ptr);
  }

  SceneObject* build(const Json& j, const std::string& ptr, SceneObject* parent, int depth = 1) {
    if (!j.is_object()) fail(ptr, "expected an object, got " + detail::jsonKindName(j));
    if (depth > kMaxObjectDepth)
      fail(ptr, "objects are nested more than " + std::to_string(kMaxObjectDepth) + " levels deep");
    depth_ = depth;
    SceneObject* o = j.contains("template") ? instance(j, ptr, parent) : plain(j, ptr, parent);
    // Inactive objects are built active and switched off last, so a parent's
    // flag does not hide its children while they are built.
    if (j.contains("active") && !get<bool>(j, "active", ptr, true, "true or false")) inactive_.emplace_back(o);
    return o;
  }

  SceneObject* plain(const Json& j, const std::string& ptr, SceneObject* parent) {
    checkKeys(j, ptr, {"id", "name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children"});
    std::string name = j.contains("name") ? get<std::string>(j, "name", ptr, "", "a name")
                                          : get<std::string>(j, "id", ptr, "Object", "an id");
    SceneObject* o = e_.createDetached(name, parent, template_);
    if (!parent) roots_.push_back(o);
    header(*o, j, ptr);
    if (j.contains("components")) {
      const Json& cs = j["components"];
      if (!cs.is_array()) fail(ptr + "/components", "expected a list of components");
      for (size_t i = 0; i < cs.size(); ++i) component(*o, cs[i], ptr + "/components/" + std::to_string(i));
    }
    children(*o, j, ptr);
    return o;
  }

  void component(SceneObject& o, const Json& c, const std::string& ptr) {
    if (!c.is_object()) fail(ptr, "expected a component {\"type\": ...}, got " + detail::jsonKindName(c));
    if (!c.contains("type") || !c["type"].is_string()) fail(ptr, "component has no \"type\"");
    std::string type = c["type"].get<std::string>();
    const TypeInfo* t = TypeRegistry::global().find(type);
    if (!t) fail(ptr + "/type", "unknown type \"" + type + "\"");
    if (!t->create) fail(ptr + "/type", "type \"" + type + "\" cannot be created from content");
    for (const TypeInfo* s = t; s; s = s->base)
      if (s->single)
        if (Component* had = o.getComponent(*s))
          fail(ptr + "/type", "a second " + s->name + " on one object (it already has " + had->type().name +
                                  "); an object holds at most one");
    Component* comp = o.addComponent(*t);
    pending_.push_back({comp, &c, ptr});
  }

  void children(SceneObject& o, const Json& j, const std::string& ptr) {
    if (!j.contains("children")) return;
    const Json& ch = j["children"];
    if (!ch.is_array()) fail(ptr + "/children", "expected a list of objects");
    const int depth = depth_;
    for (size_t i = 0; i < ch.size(); ++i) build(ch[i], ptr + "/children/" + std::to_string(i), &o, depth + 1);
  }

  SceneObject* instance(const Json& j, const std::string& ptr, SceneObject* parent) {
    checkKeys(j, ptr, {"template", "id", "name", "tag", "layer", "active", "position", "rotation", "scale", "fields", "children"});
    std::string path = get<std::string>(j, "template", ptr, "", "a template path");
    SceneObject* root;
    try {
      root = TemplateCache::get(e_, path);
    } catch (ContentError& ce) {
      if (ce.file == path) fail(ptr + "/template", std::string("in ") + ce.what());
      throw;
    }
    SceneObject* o = e_.copyDetached(*root);
    if (template_) e_.makeTemplate(o);
    if (parent) o->setParent(parent, false);
    else roots_.push_back(o);
    header(*o, j, ptr);
    if (j.contains("fields")) {
      const Json& f = j["fields"];
      if (!f.is_object()) fail(ptr + "/fields", "expected {\"Type\": {FIELD: VALUE}}");
      for (auto& [type, values] : f.items()) {
        std::string fp = ptr + "/fields/" + jsonKey(type);
        const TypeInfo* t = TypeRegistry::global().find(type);
        if (!t) fail(fp, "unknown type \"" + type + "\"");
        Component* c = o->getComponent(*t);
        if (!c) fail(fp, "the template's root has no " + type);
        if (!values.is_object()) fail(fp, "expected an object of fields");
        pending_.push_back({c, &values, fp});
      }
    }
    children(*o, j, ptr);
    return o;
  }

  void loadFields() {
    for (auto& p : pending_) {
      const TypeInfo& t = p.component->type();
      for (auto& [key, value] : p.fields->items()) {
        if (key == "type") continue;
        std::string fp = p.pointer + "/" + jsonKey(key);
        const FieldInfo* f = t.field(key);
        if (!f) fail(fp, t.name + " has no field \"" + key + "\"");
        if (f->runtime) fail(fp, t.name + "." + key + " is set at run time, not in content");
        try {
          f->load(*p.component, value, *this);
        } catch (FieldError& e) {
          fail(fp + e.pointer, e.what());
        }
      }
    }
    // Rules over whole components, once every field is in.
    for (auto& p : pending_)
      for (const TypeInfo* t = &p.component->type(); t; t = t->base)
        for (auto& rule : t->rules)
          if (auto problem = rule.check(*p.component)) fail(p.pointer + "/" + jsonKey(rule.field), *problem);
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
  std::map<std::string, Ref<SceneObject>> ids_;
  std::vector<PendingFields> pending_;
  std::vector<SceneObject*> roots_;
  std::vector<Ref<SceneObject>> inactive_;
  int depth_ = 0;  ///< of the object being built
};

struct Templates {
  uint64_t engine = 0;  ///< handles are only meaningful in the engine that made them
  std::map<std::string, Ref<SceneObject>> byPath;
  std::set<std::string> building;
};
Templates& templates() {
  static Templates t;
  return t;
}

}  // namespace

StagedScene SceneBuilder::buildScene(const std::string& file, const Json& doc) {
  // The scene's objects and components share a few blocks, so it unloads by blocks.
  EntityArena arena;
  EntityArenaScope into(&arena);
  FileScope scope(engine_, file, false);
  StagedScene staged;
  try {
    if (!doc.is_object()) scope.fail("", "a scene file is an object {\"objects\": [...]}");
    scope.checkKeys(doc, "", {"objects", "settings"});
    if (!doc.contains("objects") || !doc["objects"].is_array()) scope.fail("/objects", "expected a list of objects");
    const Json& objs = doc["objects"];
    for (size_t i = 0; i < objs.size(); ++i) scope.build(objs[i], "/objects/" + std::to_string(i), nullptr);
    scope.loadFields();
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
    scope.discardAll();
    throw;
  }
  staged.roots = scope.roots();
  return staged;
}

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

SceneObject* TemplateCache::get(Engine& e, const std::string& path) {
  auto& t = templates();
  if (t.engine != e.serial()) {
    t.byPath.clear();
    t.engine = e.serial();
  }
  if (auto it = t.byPath.find(path); it != t.byPath.end()) {
    if (auto* root = it->second.get()) return root;
    t.byPath.erase(it);
  }
  if (t.building.count(path)) throw ContentError(path, "", "template includes itself");
  t.building.insert(path);
  EntityArenaScope heap(nullptr);  // templates outlive the scene that first used them
  struct Done {
    std::string p;
    ~Done() { templates().building.erase(p); }
  } done{path};
  Json doc = readContentJson(path);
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
  t.byPath[path] = root;
  return root;
}

void TemplateCache::clear(Engine& e) {
  if (templates().engine == e.serial())
    for (auto& [p, r] : templates().byPath)
    if (auto* root = r.get()) e.discardDetached(root);
  templates().byPath.clear();
}

}  // namespace mp

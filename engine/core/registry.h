#pragma once
// The type registry. Every component type registers its name, its fields by the
// names the system uses and its public operations (none or one argument). The
// registry loads fields from content, copies components for template copies,
// binds widget events to operations and lets replays and tests address
// behaviours and fields by name.

#include <nlohmann/json.hpp>

#include <functional>
#include <limits>
#include <optional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/arg.h"
#include "engine/core/behaviour.h"
#include "engine/core/remap.h"
#include "engine/core/scene_object.h"

namespace mp {

using Json = nlohmann::json;
class SceneObject;

/// A value in content that a field cannot take. `pointer` is a JSON pointer
/// relative to the field's value ("" for the value itself, "/2" for an element).
struct FieldError : std::runtime_error {
  std::string pointer;
  FieldError(std::string ptr, const std::string& what) : std::runtime_error(what), pointer(std::move(ptr)) {}
};

/// What content offers fields while they load: references by id, templates and
/// assets by path. Implementations throw FieldError with a message for bad ones.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  virtual SceneObject* object(const std::string& id) = 0;
  /// The component of `type` (or of a type derived from it) on object `id`.
  virtual Component* component(const std::string& id, const TypeInfo& type) = 0;
  virtual SceneObject* templateRoot(const std::string& path) = 0;
  virtual std::shared_ptr<void> asset(std::type_index type, const std::string& path) = 0;
  /// Where a value of `type` read from `node` is kept while the parsed file is
  /// (a scene rebuilt from its record reads it once); nullptr: nothing is kept.
  virtual std::shared_ptr<const void>* keptValue(const Json& /*node*/, std::type_index /*type*/) { return nullptr; }
};

enum class FieldKind {
  Bool, Int, Float, String, Enum, Vec2, Vec3, Vec4, Quat, Color,
  ObjectRef, ComponentRef, TemplateRef, Asset, Event, List, Record
};

/// The numbers a field may hold, beyond the range of its type: every number in
/// its value (each component of a vector, each element of a list) lies within.
struct FieldLimits {
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  bool aboveMin = false;  ///< min itself is excluded
};

struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Int;
  std::string typeName;  ///< "int", "List<Vec3>", "Ref<Camera>", ...
  bool runtime = false;  ///< reachable by name, but not settable from content
  std::optional<FieldLimits> limits;
  /// Loads the value, first checking it against `limits`; FieldError on a bad value.
  std::function<void(Component&, const Json&, LoadContext&)> load;
  std::function<void(Component& dst, const Component& src, const Remap&)> copy;
  /// The scene object the field holds (element `index` of a list; -1 for a scalar).
  std::function<SceneObject*(const Component&, int index)> objectAt;
};

struct OpInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const Arg&)> call;
};

/// A rule over a whole component, checked once all of its fields are loaded
/// from content: the problem, or nothing. `field` names where content shows it.
struct TypeRule {
  std::string field;
  std::function<std::optional<std::string>(const Component&)> check;
};

enum HookBits : uint32_t {
  kHookUpdate = 1, kHookFixedUpdate = 2, kHookLateUpdate = 4, kHookGui = 8, kHookStart = 16,
  kHookVisibility = 32,  ///< onBecameVisible or onBecameInvisible
};

class TypeInfo {
 public:
  std::string name;
  std::type_index type = typeid(void);
  const TypeInfo* base = nullptr;
  std::function<std::unique_ptr<Component>()> create;  ///< empty for abstract types
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  std::vector<TypeRule> rules;
  uint32_t hooks = 0;
  bool isBehaviour = false;
  bool single = false;  ///< an object holds at most one component of this type (or derived ones)
  /// Tests whether a live component is of this type or derived from it.
  std::function<bool(const Component&)> matches;

  const FieldInfo* field(std::string_view n) const;
  /// Some operation of this name (the first registered), or nullptr.
  const OpInfo* op(std::string_view n) const;
  /// The operation of this name that takes exactly `arg`, or nullptr.
  const OpInfo* op(std::string_view n, ArgKind arg) const;
  /// The operation of this name an argument of kind `given` calls: the one that
  /// takes that kind; else the only one it converts to (int <-> float); else the
  /// one without an argument, which drops it when no operation of the name takes
  /// one. nullptr when none fits or two do.
  const OpInfo* resolve(std::string_view n, ArgKind given) const;
  bool isA(const TypeInfo& other) const;
  /// Calls the operation of this name that fits the argument (see resolve); false
  /// (with a warning) when unknown or the argument fits none.
  bool call(Component& target, std::string_view op, const Arg& arg) const;
};

class TypeRegistry;

template <class T>
class TypeBuilder {
 public:
  TypeBuilder(TypeInfo& info) : info_(info) {}
  template <class M>
  TypeBuilder& field(std::string name, M T::*member);
  /// A field set at run time: readable by name, refused in content.
  template <class M>
  TypeBuilder& runtime(std::string name, M T::*member);
  TypeBuilder& op(std::string name, void (T::*fn)());
  template <class A>
  TypeBuilder& op(std::string name, void (T::*fn)(A));
  /// An operation implemented by a lambda (for inherited or overloaded members).
  /// Operations may share a name when their argument kinds differ; registering
  /// one name with one kind twice in the same registration throws RegistrationError.
  TypeBuilder& op(std::string name, ArgKind kind, std::function<void(T&, const Arg&)> fn);
  /// Every number of the field added last lies in [min, max].
  TypeBuilder& range(double min, double max);
  /// Every number of the field added last is at least `min`.
  TypeBuilder& atLeast(double min) { return range(min, std::numeric_limits<double>::infinity()); }
  /// Every number of the field added last is above `min` (and at most `max`).
  TypeBuilder& above(double min, double max = std::numeric_limits<double>::infinity());
  /// A rule over the loaded component, reported at `field`: the problem, or nothing.
  TypeBuilder& rule(std::string field, std::function<std::optional<std::string>(const T&)> check);
  /// An object holds at most one component of this type.
  TypeBuilder& single();

 private:
  template <class M>
  TypeBuilder& addField(std::string name, M T::*member, bool runtime);
  TypeBuilder& limit(FieldLimits l);
  TypeInfo& info_;
  std::string last_;  ///< the field added last
  /// The limits its loader checks, set by range() and the like after the field.
  std::shared_ptr<std::optional<FieldLimits>> lastLimits_;
  /// Operations this registration added, to tell a clash from a re-registration.
  std::vector<std::pair<std::string, ArgKind>> added_;
};

/// A type registered inconsistently (two operations of one name and argument kind).
struct RegistrationError : std::logic_error {
  using std::logic_error::logic_error;
};

struct EnumInfo {
  std::string name;
  std::vector<std::pair<std::string, int>> values;
};

class TypeRegistry {
 public:
  static TypeRegistry& global();

  /// Registers T (derived from Base) under `name`; registering twice returns the same entry.
  template <class T, class Base = void>
  TypeBuilder<T> add(std::string name);

  template <class E>
  void addEnum(std::string name, std::vector<std::pair<std::string, int>> values) {
    enums_[std::type_index(typeid(E))] = EnumInfo{std::move(name), std::move(values)};
  }
  const EnumInfo* enumInfo(std::type_index t) const;

  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index t) const;
  std::vector<const TypeInfo*> all() const;

  template <class T>
  const TypeInfo& get();

 private:
  TypeInfo& entry(std::type_index t);
  template <class T>
  TypeInfo& entryFor();
  std::unordered_map<std::type_index, std::unique_ptr<TypeInfo>> byType_;
  std::unordered_map<std::string, TypeInfo*> byName_;
  std::unordered_map<std::type_index, EnumInfo> enums_;
};

template <class T>
const TypeInfo& typeOf() { return TypeRegistry::global().get<T>(); }

namespace detail {
template <class T>
uint32_t hookMaskOf() {
  uint32_t m = 0;
  if constexpr (std::is_base_of_v<Behaviour, T>) {
    if (!std::is_same_v<decltype(&T::update), void (Behaviour::*)()>) m |= kHookUpdate;
    if (!std::is_same_v<decltype(&T::fixedUpdate), void (Behaviour::*)()>) m |= kHookFixedUpdate;
    if (!std::is_same_v<decltype(&T::lateUpdate), void (Behaviour::*)()>) m |= kHookLateUpdate;
    if (!std::is_same_v<decltype(&T::onGui), void (Behaviour::*)()>) m |= kHookGui;
    if (!std::is_same_v<decltype(&T::start), void (Behaviour::*)()>) m |= kHookStart;
    if (!std::is_same_v<decltype(&T::onBecameVisible), void (Behaviour::*)()> ||
        !std::is_same_v<decltype(&T::onBecameInvisible), void (Behaviour::*)()>)
      m |= kHookVisibility;
  }
  return m;
}
std::string demangle(const char* name);
}  // namespace detail

template <class T, class Base>
TypeBuilder<T> TypeRegistry::add(std::string name) {
  static_assert(std::is_base_of_v<Component, T>, "only components register");
  TypeInfo& info = entryFor<T>();
  if (!info.name.empty() && info.name != name) byName_.erase(info.name);
  info.name = name;
  byName_[name] = &info;
  if constexpr (!std::is_void_v<Base>) {
    static_assert(std::is_base_of_v<Base, T>);
    info.base = &get<Base>();
  } else if constexpr (std::is_base_of_v<Behaviour, T> && !std::is_same_v<T, Behaviour>) {
    info.base = &get<Behaviour>();
  } else if constexpr (!std::is_same_v<T, Component>) {
    info.base = &get<Component>();
  }
  return TypeBuilder<T>(info);
}

template <class T>
TypeInfo& TypeRegistry::entryFor() {
  TypeInfo& info = entry(std::type_index(typeid(T)));
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
    info.create = [] { return std::unique_ptr<Component>(new T()); };
  info.matches = [](const Component& c) {
    if constexpr (std::is_same_v<T, Component>) return true;
    else return dynamic_cast<const T*>(&c) != nullptr;
  };
  info.hooks = detail::hookMaskOf<T>();
  info.isBehaviour = std::is_base_of_v<Behaviour, T>;
  return info;
}

template <class T>
const TypeInfo& TypeRegistry::get() {
  auto t = std::type_index(typeid(T));
  auto it = byType_.find(t);
  if (it != byType_.end()) return *it->second;
  // First use of a type nobody registered: give it its C++ name and no fields.
  TypeInfo& info = entryFor<T>();
  info.name = detail::demangle(typeid(T).name());
  byName_.try_emplace(info.name, &info);
  if constexpr (std::is_base_of_v<Behaviour, T> && !std::is_same_v<T, Behaviour>) info.base = &get<Behaviour>();
  else if constexpr (!std::is_same_v<T, Component>) info.base = &get<Component>();
  return info;
}

}  // namespace mp

#include "engine/core/registry_impl.h"

/*
 * Turns typed C++ members into type-erased field, rule and operation entries that work on a plain
 * Component. TypeBuilder::addField picks a FieldTraits specialisation from the member's type and
 * wraps its functions in lambdas that cast the Component back to T. Lists, arrays and records
 * recurse into the traits of what they contain, and a FieldError gains one path segment at each of
 * those levels on its way out. Copying hands a Remap down the same path. Order matters in a
 * registration chain: limit, range and above act on the field added just before them.
 */
#pragma once
// Field traits: how each kind of field loads from JSON, copies and names the
// scene object it holds. Included by registry.h; do not include directly.

#include <algorithm>
#include <cassert>
#include <array>
#include <type_traits>

#include "engine/core/assets.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/template_ref.h"

namespace mp {

namespace detail {
std::string jsonKindName(const Json& j);
/// FieldError when a number in `j` (at any depth of lists) lies outside `l`.
void checkLimits(const Json& j, const FieldLimits& l);
// Must leave by throwing: callers read `j` as the expected kind right after this call, with no
// else branch.
[[noreturn]] void fieldFail(const std::string& expected, const Json& got);
float jsonFloat(const Json& j);
/// A 32-bit integer; FieldError for other kinds and for integers beyond 32 bits.
int jsonInt(const Json& j);
void loadFloats(const Json& j, float* out, int n, int minCount);
std::string refId(const Json& j);  ///< id of {"ref": "id"}; throws on other shapes
SceneObject* objectOf(Component* c);
}  // namespace detail

// A specialisation must provide kind, typeName() and load(). copy() and objectAt() are optional
// and found with `requires`: without copy() a value is plainly assigned, and without objectAt()
// the field reports no scene object. Leave copy() out only for types that hold no reference into
// the copied tree.
template <class M, class = void>
struct FieldTraits;  // unsupported field type: add a specialisation

template <>
struct FieldTraits<bool> {
  static constexpr FieldKind kind = FieldKind::Bool;
  static std::string typeName() { return "bool"; }
  // The numbers 0 and 1 are rejected; the content must say true or false.
  static void load(bool& v, const Json& j, LoadContext&) {
    if (!j.is_boolean()) detail::fieldFail("a boolean", j);
    v = j.get<bool>();
  }
};
template <>
struct FieldTraits<int> {
  static constexpr FieldKind kind = FieldKind::Int;
  static std::string typeName() { return "int"; }
  static void load(int& v, const Json& j, LoadContext&) {
    v = detail::jsonInt(j);
  }
};
template <>
struct FieldTraits<float> {
  static constexpr FieldKind kind = FieldKind::Float;
  static std::string typeName() { return "float"; }
  static void load(float& v, const Json& j, LoadContext&) { v = detail::jsonFloat(j); }
};
template <>
struct FieldTraits<std::string> {
  static constexpr FieldKind kind = FieldKind::String;
  static std::string typeName() { return "string"; }
  static void load(std::string& v, const Json& j, LoadContext&) {
    if (!j.is_string()) detail::fieldFail("a string", j);
    v = j.get<std::string>();
  }
};
template <>
struct FieldTraits<Vec2> {
  static constexpr FieldKind kind = FieldKind::Vec2;
  static std::string typeName() { return "Vec2"; }
  // loadFloats writes through a float pointer that starts at x, so the components must stay
  // adjacent floats in x, y order. The Vec3 and Vec4 loaders rely on the same layout.
  static void load(Vec2& v, const Json& j, LoadContext&) { detail::loadFloats(j, &v.x, 2, 2); }
};
template <>
struct FieldTraits<Vec3> {
  static constexpr FieldKind kind = FieldKind::Vec3;
  static std::string typeName() { return "Vec3"; }
  static void load(Vec3& v, const Json& j, LoadContext&) { detail::loadFloats(j, &v.x, 3, 3); }
};
template <>
struct FieldTraits<Vec4> {
  static constexpr FieldKind kind = FieldKind::Vec4;
  static std::string typeName() { return "Vec4"; }
  static void load(Vec4& v, const Json& j, LoadContext&) { detail::loadFloats(j, &v.x, 4, 4); }
};
/// Rotations: Euler degrees [x, y, z] or a quaternion [x, y, z, w].
template <>
struct FieldTraits<Quat> {
  static constexpr FieldKind kind = FieldKind::Quat;
  static std::string typeName() { return "Quat"; }
  static void load(Quat& v, const Json& j, LoadContext&);
};
/// Colours: [r, g, b], [r, g, b, a] (0..1) or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldTraits<Color> {
  static constexpr FieldKind kind = FieldKind::Color;
  static std::string typeName() { return "Color"; }
  static void load(Color& v, const Json& j, LoadContext&);
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  static constexpr FieldKind kind = FieldKind::Enum;
  // The registry is asked at the time of the call, and addField stores the answer. An enum
  // registered after a field that uses it therefore leaves that field with the type name "enum",
  // although load() will find the enum's values later.
  static std::string typeName() {
    auto* e = TypeRegistry::global().enumInfo(typeid(E));
    return e ? e->name : "enum";
  }
  /// An enum loads from its value's name or its number.
  static void load(E& v, const Json& j, LoadContext&) {
    auto* e = TypeRegistry::global().enumInfo(typeid(E));
    // A number must equal one of the registered values. With values 1 and 2, a 3 is refused, so
    // combined flags need an entry of their own. An enum without registered info accepts any
    // 32-bit integer, as there is nothing to check it against.
    if (j.is_number_integer()) {
      int x = detail::jsonInt(j);
      if (e) {
        bool known = false;
        for (auto& [n, val] : e->values) known |= val == x;
        if (!known) throw FieldError("", "no value " + std::to_string(x) + " in enum " + e->name);
      }
      v = E(x);
      return;
    }
    // Without registered info there are no names to look up, so even a string fails here and the
    // message asks for an integer.
    if (!j.is_string() || !e) detail::fieldFail(e ? "a value name of " + e->name : "an integer", j);
    for (auto& [n, val] : e->values)
      if (n == j.get<std::string>()) { v = E(val); return; }
    throw FieldError("", "no value \"" + j.get<std::string>() + "\" in enum " + e->name);
  }
};

template <>
struct FieldTraits<Ref<SceneObject>> {
  static constexpr FieldKind kind = FieldKind::ObjectRef;
  static std::string typeName() { return "Ref<SceneObject>"; }
  static void load(Ref<SceneObject>& v, const Json& j, LoadContext& ctx) {
    v = j.is_null() ? nullptr : ctx.object(detail::refId(j));
  }
  // A target inside the copied tree is swapped for its counterpart; one outside it is missing from
  // the map and is kept; null stays null. If A refers to its child B, the copy of A refers to the
  // copy of B, while a reference from A to an object elsewhere still points there.
  static void copy(Ref<SceneObject>& d, const Ref<SceneObject>& s, const Remap& r) { d = r(s.get()); }
  static SceneObject* objectAt(const Ref<SceneObject>& v) { return v.get(); }
};

template <class C>
struct FieldTraits<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static constexpr FieldKind kind = FieldKind::ComponentRef;
  static std::string typeName() { return "Ref<" + typeOf<C>().name + ">"; }
  static void load(Ref<C>& v, const Json& j, LoadContext& ctx) {
    // The static_cast does no check of its own. It relies on ctx.component honouring the type
    // passed to it, so the lookup must keep receiving typeOf<C>().
    v = j.is_null() ? nullptr : static_cast<C*>(ctx.component(detail::refId(j), typeOf<C>()));
  }
  static void copy(Ref<C>& d, const Ref<C>& s, const Remap& r) { d = r(s.get()); }
  static SceneObject* objectAt(const Ref<C>& v) { return detail::objectOf(v.get()); }
};

// Has no copy(), so a copied field is plainly assigned and its root is not remapped: it goes on
// naming the template, even when that template is the tree being copied.
template <>
struct FieldTraits<TemplateRef> {
  static constexpr FieldKind kind = FieldKind::TemplateRef;
  static std::string typeName() { return "Template"; }
  static void load(TemplateRef& v, const Json& j, LoadContext& ctx) {
    // Null clears the path and the root together, so the two cannot disagree.
    if (j.is_null()) { v = {}; return; }
    if (!j.is_string()) detail::fieldFail("a template path", j);
    v.path = j.get<std::string>();
    v.root = ctx.templateRoot(v.path);
  }
  static SceneObject* objectAt(const TemplateRef& v) { return v.root.get(); }
};

template <class T>
struct FieldTraits<AssetRef<T>> {
  static constexpr FieldKind kind = FieldKind::Asset;
  static std::string typeName() { return "Asset<" + detail::demangle(typeid(T).name()) + ">"; }
  static void load(AssetRef<T>& v, const Json& j, LoadContext& ctx) {
    if (j.is_null()) { v = {}; return; }
    if (!j.is_string()) detail::fieldFail("an asset path", j);
    v.path = j.get<std::string>();
    // The cast back to T is unchecked and depends on ctx.asset returning an object of the type
    // named by typeid(T).
    v.ptr = std::static_pointer_cast<T>(ctx.asset(typeid(T), v.path));
  }
};

namespace detail {
void loadBindings(std::vector<EventBinding>& out, const Json& j, LoadContext& ctx, ArgKind eventValue);
// Maps an event's argument type to the kind of value a binding can receive. Both float and double
// give Float; types not listed fall through to Object. Pass the type without const or reference,
// or `const std::string&` would end up as Object.
template <class A>
constexpr ArgKind argKindFor() {
  if constexpr (std::is_same_v<A, bool>) return ArgKind::Bool;
  else if constexpr (std::is_same_v<A, int>) return ArgKind::Int;
  else if constexpr (std::is_same_v<A, float> || std::is_same_v<A, double>) return ArgKind::Float;
  else if constexpr (std::is_same_v<A, std::string>) return ArgKind::String;
  else return ArgKind::Object;
}
}
template <class... A>
struct FieldTraits<Event<A...>> {
  static constexpr FieldKind kind = FieldKind::Event;
  static std::string typeName() { return "Event"; }
  static void load(Event<A...>& v, const Json& j, LoadContext& ctx) {
    ArgKind value = ArgKind::None;
    // Only an event with exactly one argument passes its value on; with none or several the kind
    // stays None. The `if constexpr` is required because argKindFor takes a single type and
    // expanding another pack size would not compile.
    if constexpr (sizeof...(A) == 1) value = detail::argKindFor<std::remove_cvref_t<A>...>();
    detail::loadBindings(v.bindings(), j, ctx, value);
  }
  // The bindings are copied whole first, then both references in them are remapped. Without the
  // second step, the copy's event would still call into the original tree.
  static void copy(Event<A...>& d, const Event<A...>& s, const Remap& r) {
    d.bindings() = s.bindings();
    for (auto& b : d.bindings()) {
      b.target = r(b.target.get());
      b.object = r(b.object.get());
    }
  }
};

template <class E>
struct FieldTraits<std::vector<E>> {
  using ET = FieldTraits<E>;
  static constexpr FieldKind kind = FieldKind::List;
  static std::string typeName() { return "List<" + ET::typeName() + ">"; }
  static void load(std::vector<E>& v, const Json& j, LoadContext& ctx) {
    if (!j.is_array()) detail::fieldFail("a list", j);
    // Long lists of numbers (terrain heights) are read once per kept parse.
    if constexpr (std::is_arithmetic_v<E>) {
      // Lists of 63 numbers or fewer skip the lookup. From 64 on, the first load fills the kept
      // slot and later loads of the same node copy from it. A null `kept` means there is no slot,
      // and the list is read the ordinary way below.
      if (j.size() >= 64) {
        if (auto* kept = ctx.keptValue(j, typeid(std::vector<E>))) {
          // The slot is filled only after readAll succeeds, so a list with a bad element leaves it
          // empty and the next load reports the error again.
          if (!*kept) {
            std::vector<E> out;
            readAll(out, j, ctx);
            *kept = std::make_shared<const std::vector<E>>(std::move(out));
          }
          // The slot has lost its type, so this cast must name the same vector type that was
          // passed to keptValue. The value is copied because the kept list is shared and const,
          // while the field needs a list it can change.
          v = *static_cast<const std::vector<E>*>(kept->get());
          return;
        }
      }
    }
    // Reading into a local list leaves `v` as it was when an element fails.
    std::vector<E> out;
    readAll(out, j, ctx);
    v = std::move(out);
  }
  static void readAll(std::vector<E>& out, const Json& j, LoadContext& ctx) {
    out.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      try {
        ET::load(out[i], j[i], ctx);
      } catch (FieldError& e) {
        // Puts the index in front of the path collected so far. A failure in field "material" of
        // element 2 arrives as "/material" and leaves as "/2/material".
        throw FieldError("/" + std::to_string(i) + e.pointer, e.what());
      }
    }
  }
  static void copy(std::vector<E>& d, const std::vector<E>& s, const Remap& r) {
    d.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) copyOne(d[i], s[i], r);
  }
  static void copyOne(E& d, const E& s, const Remap& r) {
    if constexpr (requires { ET::copy(d, s, r); }) ET::copy(d, s, r);
    else d = s;
  }
  // An index outside the list gives nullptr instead of failing. Elements whose objectAt itself
  // needs an index, such as nested lists, do not match the `requires` and also give nullptr.
  static SceneObject* objectAt(const std::vector<E>& v, int i) {
    if constexpr (requires(const E& e) { ET::objectAt(e); }) {
      if (i < 0 || size_t(i) >= v.size()) return nullptr;
      return ET::objectAt(v[size_t(i)]);
    } else {
      return nullptr;
    }
  }
};

template <class E, size_t N>
struct FieldTraits<std::array<E, N>> {
  using ET = FieldTraits<E>;
  static constexpr FieldKind kind = FieldKind::List;
  static std::string typeName() { return "Array<" + ET::typeName() + "," + std::to_string(N) + ">"; }
  static void load(std::array<E, N>& v, const Json& j, LoadContext& ctx) {
    if (!j.is_array()) detail::fieldFail("a list", j);
    // Unlike a list, an array has a fixed size, so both shorter and longer input is refused.
    if (j.size() != N)
      throw FieldError("", "expected " + std::to_string(N) + " elements, got " + std::to_string(j.size()));
    for (size_t i = 0; i < N; ++i) {
      try {
        ET::load(v[i], j[i], ctx);
      } catch (FieldError& e) {
        throw FieldError("/" + std::to_string(i) + e.pointer, e.what());
      }
    }
  }
  static void copy(std::array<E, N>& d, const std::array<E, N>& s, const Remap& r) {
    for (size_t i = 0; i < N; ++i) {
      if constexpr (requires { ET::copy(d[i], s[i], r); }) ET::copy(d[i], s[i], r);
      else d[i] = s[i];
    }
  }
  static SceneObject* objectAt(const std::array<E, N>& v, int i) {
    if constexpr (requires(const E& e) { ET::objectAt(e); }) {
      if (i < 0 || size_t(i) >= N) return nullptr;
      return ET::objectAt(v[size_t(i)]);
    } else {
      return nullptr;
    }
  }
};

// --- records -----------------------------------------------------------------
//
// A plain struct used as a field (a list of option records, a level record)
// describes its members once:
//
//   struct FlagInfo {
//     std::string flagName;
//     AssetRef<Material> material;
//     static void describe(RecordFields<FlagInfo>& f) {
//       f.field("flagName", &FlagInfo::flagName).field("material", &FlagInfo::material);
//     }
//   };
//
// It then loads from a JSON object of those names, copies member by member
// (references remapped) and can sit in lists and arrays like any field.

template <class R>
class RecordFields {
 public:
  struct Member {
    std::string name;
    std::function<void(R&, const Json&, LoadContext&)> load;
    std::function<void(R&, const R&, const Remap&)> copy;
  };
  // Erases the member's type M: the lambdas keep just the member pointer, so members of different
  // types fit in one vector. Returns *this so that describe() can chain calls.
  template <class M>
  RecordFields& field(std::string name, M R::*member) {
    using FT = FieldTraits<M>;
    members.push_back(Member{
        std::move(name), [member](R& r, const Json& j, LoadContext& ctx) { FT::load(r.*member, j, ctx); },
        [member](R& d, const R& s, const Remap& rm) {
          if constexpr (requires { FT::copy(d.*member, s.*member, rm); }) FT::copy(d.*member, s.*member, rm);
          else d.*member = s.*member;
        }});
    return *this;
  }
  std::vector<Member> members;
};

// Checks only that R::describe accepts a RecordFields<R>&. Having such a function is what makes a
// struct usable as a field; no registration is needed.
template <class R>
concept DescribedRecord = requires(RecordFields<R>& f) { R::describe(f); };

template <DescribedRecord R>
struct FieldTraits<R> {
  static constexpr FieldKind kind = FieldKind::Record;
  static std::string typeName() { return detail::demangle(typeid(R).name()); }
  static const RecordFields<R>& fields() {
    // Built on first use and then shared, so describe() runs once per record type and should
    // depend on nothing that changes later.
    static const RecordFields<R> f = [] {
      RecordFields<R> x;
      R::describe(x);
      return x;
    }();
    return f;
  }
  static void load(R& v, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) detail::fieldFail("an object of " + typeName() + " fields", j);
    // Starts from the current value, so members the JSON leaves out keep what they had. Working on
    // a copy also means that an unknown key or a bad value leaves `v` unchanged.
    R out = v;
    for (auto& [key, value] : j.items()) {
      const auto& ms = fields().members;
      auto it = std::find_if(ms.begin(), ms.end(), [&, &key = key](auto& m) { return m.name == key; });
      if (it == ms.end()) throw FieldError("/" + key, typeName() + " has no field \"" + key + "\"");
      try {
        it->load(out, value, ctx);
      } catch (FieldError& e) {
        throw FieldError("/" + key + e.pointer, e.what());
      }
    }
    v = std::move(out);
  }
  static void copy(R& d, const R& s, const Remap& r) {
    for (auto& m : fields().members) m.copy(d, s, r);
  }
};

// --- TypeBuilder ---------------------------------------------------------

template <class T>
template <class M>
TypeBuilder<T>& TypeBuilder<T>::addField(std::string name, M T::*member, bool runtime) {
  using FT = FieldTraits<M>;
  // "type" names the component in content files; a field cannot have it.
  assert(name != "type" && "a field cannot be called \"type\"");
  FieldInfo f;
  f.name = std::move(name);
  f.kind = FT::kind;
  f.typeName = FT::typeName();
  f.runtime = runtime;
  // Shared with limit(): limits are declared after the field.
  auto limits = std::make_shared<std::optional<FieldLimits>>();
  // The limits are read when a value loads, not when this lambda is made, so a limit() later in
  // the chain still takes effect. They are checked before the member is written, so a number out
  // of range leaves it untouched.
  f.load = [member, limits](Component& c, const Json& j, LoadContext& ctx) {
    if (*limits) detail::checkLimits(j, **limits);
    FT::load(static_cast<T&>(c).*member, j, ctx);
  };
  f.copy = [member](Component& d, const Component& s, const Remap& r) {
    auto& dm = static_cast<T&>(d).*member;
    const auto& sm = static_cast<const T&>(s).*member;
    if constexpr (requires { FT::copy(dm, sm, r); }) FT::copy(dm, sm, r);
    else dm = sm;
  };
  // A negative index asks for the object of the field itself, others for a list element. For a
  // single reference, -1 gives its object and 0 gives nullptr; for a list of three, 2 gives the
  // last one and -1 or 3 gives nullptr.
  f.objectAt = [member](const Component& c, int i) -> SceneObject* {
    const auto& m = static_cast<const T&>(c).*member;
    if constexpr (requires { FT::objectAt(m, i); }) return FT::objectAt(m, i);
    else if constexpr (requires { FT::objectAt(m); }) return i < 0 ? FT::objectAt(m) : nullptr;
    else return nullptr;
  };
  // Adding a name again replaces the earlier entry, which also moves the field to the end of the
  // order.
  std::erase_if(info_.fields, [&](const FieldInfo& o) { return o.name == f.name; });
  // Must be copied before `f` is moved into the list; limit() finds the field by this name.
  last_ = f.name;
  lastLimits_ = std::move(limits);
  info_.fields.push_back(std::move(f));
  return *this;
}

template <class T>
TypeBuilder<T>& TypeBuilder<T>::limit(FieldLimits l) {
  // The limits are stored twice: here in the field's description, and below in the optional that
  // the load lambda reads. Setting just one would make the described range differ from the
  // enforced one.
  for (auto& f : info_.fields)
    if (f.name == last_) f.limits = l;
  assert(!last_.empty() && "a range follows the field it limits");
  if (lastLimits_) *lastLimits_ = l;
  return *this;
}
template <class T>
TypeBuilder<T>& TypeBuilder<T>::range(double min, double max) { return limit({min, max, false}); }
template <class T>
TypeBuilder<T>& TypeBuilder<T>::above(double min, double max) { return limit({min, max, true}); }

template <class T>
TypeBuilder<T>& TypeBuilder<T>::rule(std::string field, std::function<std::optional<std::string>(const T&)> check) {
  // Must run before `field` is moved from. It leaves one rule per field name, so a second rule for
  // the same field replaces the first, even within one chain.
  std::erase_if(info_.rules, [&](const TypeRule& r) { return r.field == field; });  // registering twice
  info_.rules.push_back(TypeRule{std::move(field), [check](const Component& c) { return check(static_cast<const T&>(c)); }});
  return *this;
}
template <class T>
TypeBuilder<T>& TypeBuilder<T>::single() {
  info_.single = true;
  return *this;
}

template <class T>
template <class M>
TypeBuilder<T>& TypeBuilder<T>::field(std::string name, M T::*member) { return addField(std::move(name), member, false); }
template <class T>
template <class M>
TypeBuilder<T>& TypeBuilder<T>::runtime(std::string name, M T::*member) { return addField(std::move(name), member, true); }

template <class T>
TypeBuilder<T>& TypeBuilder<T>::op(std::string name, ArgKind kind, std::function<void(T&, const Arg&)> fn) {
  // `added_` holds what this builder has registered, while info_.ops may still hold entries from
  // an earlier registration. The first kind of duplicate is an error, the second is replaced
  // below. "open" taking nothing and "open" taking an int can coexist; a second "open" taking an
  // int throws.
  for (auto& [n, k] : added_)
    if (n == name && k == kind)
      throw RegistrationError(info_.name + "." + name + " is registered twice taking " + argKindName(kind) +
                              "; overloads must differ in their argument's kind");
  added_.emplace_back(name, kind);
  // Registering the type again replaces what the earlier registration gave.
  std::erase_if(info_.ops, [&](const OpInfo& o) { return o.name == name && o.arg == kind; });
  info_.ops.push_back(OpInfo{std::move(name), kind, [fn](Component& c, const Arg& a) { fn(static_cast<T&>(c), a); }});
  return *this;
}

template <class T>
TypeBuilder<T>& TypeBuilder<T>::op(std::string name, void (T::*fn)()) {
  return op(std::move(name), ArgKind::None, [fn](T& t, const Arg&) { (t.*fn)(); });
}

template <class T>
template <class A>
TypeBuilder<T>& TypeBuilder<T>::op(std::string name, void (T::*fn)(A)) {
  using D = std::remove_cvref_t<A>;
  // The kind registered and the type given to std::get must match in each branch, since std::get
  // throws when the Arg holds another type. D has const and reference removed, so a `const
  // std::string&` parameter counts as a string.
  if constexpr (std::is_same_v<D, int>) {
    return op(std::move(name), ArgKind::Int, [fn](T& t, const Arg& a) { (t.*fn)(std::get<int>(a)); });
  } else if constexpr (std::is_same_v<D, float>) {
    return op(std::move(name), ArgKind::Float, [fn](T& t, const Arg& a) { (t.*fn)(std::get<float>(a)); });
  } else if constexpr (std::is_same_v<D, bool>) {
    return op(std::move(name), ArgKind::Bool, [fn](T& t, const Arg& a) { (t.*fn)(std::get<bool>(a)); });
  } else if constexpr (std::is_same_v<D, std::string>) {
    return op(std::move(name), ArgKind::String, [fn](T& t, const Arg& a) { (t.*fn)(std::get<std::string>(a)); });
  } else if constexpr (std::is_same_v<D, SceneObject*>) {
    return op(std::move(name), ArgKind::Object,
              [fn](T& t, const Arg& a) { (t.*fn)(std::get<Ref<SceneObject>>(a).get()); });
  } else {
    // The condition depends on D, so it fails only when a method with an unsupported parameter is
    // registered, and not whenever the template is parsed.
    static_assert(sizeof(D) == 0, "operations take an int, float, bool, string or SceneObject*");
  }
}

}  // namespace mp

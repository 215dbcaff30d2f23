/*
 * Joins content to the engine's types: looks up types, fields and operations by name, and turns
 * JSON into checked numbers, colours, rotations and event bindings. Field and operation lookups
 * walk from a type towards its bases, nearest first. Loaders reject bad content by throwing
 * FieldError, whose pointer starts out empty at the innermost reader and gains an index or key
 * from the levels above. loadBindings settles the target and overload of a binding once, at load,
 * and invokeBinding follows that choice when the event fires.
 */
#include "engine/core/registry.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace mp {

// --- TypeInfo -------------------------------------------------------------

const FieldInfo* TypeInfo::field(std::string_view n) const {
  // Starts at the type itself, so a field declared again in a derived type hides the base's field
  // of that name.
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& f : t->fields)
      if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* TypeInfo::op(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& o : t->ops)
      if (o.name == n) return &o;
  return nullptr;
}

const OpInfo* TypeInfo::op(std::string_view n, ArgKind arg) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& o : t->ops)
      if (o.name == n && o.arg == arg) return &o;
  return nullptr;
}

// Picks the overload for an argument of kind `given`. An exact match wins first, even one in a
// base, so the hiding rule below matters only when no overload in the chain takes that very kind.
const OpInfo* TypeInfo::resolve(std::string_view n, ArgKind given) const {
  if (const OpInfo* exact = op(n, given)) return exact;
  // The nearest type that has the name decides, so a derived type's operations
  // hide its base's of the same name.
  for (const TypeInfo* t = this; t; t = t->base) {
    const OpInfo* converted = nullptr;
    const OpInfo* dropping = nullptr;
    int conversions = 0, taking = 0;
    for (auto& o : t->ops) {
      if (o.name != n) continue;
      // Only the kind is known here, so a zero of that kind asks convertArg whether a conversion
      // exists. Kinds other than Int and Float keep the default probe, and the kind test below
      // turns it away.
      Arg probe, out;
      if (given == ArgKind::Int) probe = 0;
      else if (given == ArgKind::Float) probe = 0.0f;
      if (o.arg == ArgKind::None) dropping = &o;
      else ++taking;
      if (o.arg != ArgKind::None && given != ArgKind::None && argKindOf(probe) == given && convertArg(probe, o.arg, out)) {
        converted = &o;
        ++conversions;
      }
    }
    // Two overloads of one type that both accept a conversion are ambiguous; giving up keeps the
    // result from depending on the order in which they were registered.
    if (conversions > 1) return nullptr;
    if (converted) return converted;
    // An argument is dropped only by a name that never takes one.
    if (dropping && (given == ArgKind::None || taking == 0)) return dropping;
    // The name exists in this type but nothing fits, so the search ends here instead of reaching
    // an overload the type hides.
    if (dropping || taking) return nullptr;
  }
  return nullptr;
}

// Compares addresses, which works because entry() keeps a single TypeInfo per C++ type.
bool TypeInfo::isA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

bool TypeInfo::call(Component& target, std::string_view name, const Arg& arg) const {
  const OpInfo* o = resolve(name, argKindOf(arg));
  // With no clear overload, the first operation of that name is tried with the actual value; if
  // that fails too, the warning can still say which kind it takes.
  if (!o) o = op(name);
  if (!o) {
    Log::warnf("{} has no operation {}", this->name, name);
    return false;
  }
  Arg converted;
  if (!convertArg(arg, o->arg, converted)) {
    Log::warnf("{}.{} takes {}, not {}", this->name, name, argKindName(o->arg), argKindName(argKindOf(arg)));
    return false;
  }
  o->call(target, converted);
  return true;
}

// --- TypeRegistry -----------------------------------------------------------

TypeRegistry& TypeRegistry::global() {
  static TypeRegistry r;
  // Runs once, after r exists. It must use r directly: calling global() in here would re-enter
  // this initialisation before it has finished.
  static bool seeded = [] {
    r.add<Component>("Component").field("enabled", &Component::enabled_);
    r.add<Behaviour>("Behaviour");
    return true;
  }();
  (void)seeded;
  return r;
}

// Creates the entry on first mention. The map holds it through a unique_ptr, so its address stays
// the same as more types are added, which base links and isA() rely on.
TypeInfo& TypeRegistry::entry(std::type_index t) {
  auto& p = byType_[t];
  if (!p) {
    p = std::make_unique<TypeInfo>();
    p->type = t;
  }
  return *p;
}

const EnumInfo* TypeRegistry::enumInfo(std::type_index t) const {
  auto it = enums_.find(t);
  return it == enums_.end() ? nullptr : &it->second;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index t) const {
  auto it = byType_.find(t);
  return it == byType_.end() ? nullptr : it->second.get();
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
  std::vector<const TypeInfo*> out;
  for (auto& [t, p] : byType_) out.push_back(p.get());
  return out;
}

// --- field helpers ----------------------------------------------------------

namespace detail {

// Falls back to the raw name when demangling fails. A template's name keeps its qualifiers,
// because the last "::" may lie inside the arguments: cutting "a::Box<b::Foo>" there would leave
// "Foo>".
std::string demangle(const char* name) {
  int status = 0;
  char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string out = status == 0 && d ? d : name;
  // __cxa_demangle allocates its result with malloc, so it is the caller's to free; on failure d
  // is null, which free accepts.
  std::free(d);
  // "mp::Foo" and "game::Foo" read as "Foo"
  if (auto p = out.rfind("::"); p != std::string::npos && out.find('<') == std::string::npos) out = out.substr(p + 2);
  return out;
}

std::string jsonKindName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "a list";
    case Json::value_t::object: return "an object";
    default: return "an unknown value";
  }
}

void fieldFail(const std::string& expected, const Json& got) {
  throw FieldError("", "expected " + expected + ", got " + jsonKindName(got));
}

namespace {
std::string numberText(double d) { return fmt::format("{:.7g}", d); }

float floatOf(const Json& j) {
  // Read as a double first, so that a value such as 1e39 is refused with a message before the
  // narrowing, whose result would be undefined.
  const double d = j.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max()))
    throw FieldError("", numberText(d) + " is beyond the range of a float");
  return float(d);
}
}  // namespace

float jsonFloat(const Json& j) {
  if (!j.is_number()) fieldFail("a number", j);
  return floatOf(j);
}

int jsonInt(const Json& j) {
  // Goes by how the number is written: 3 passes, 3.0 is stored as a float and is refused.
  if (!j.is_number_integer()) fieldFail("an integer", j);
  // Unsigned values are compared as unsigned, since reading 18446744073709551615 as int64_t would
  // give -1 and pass the range check.
  const bool fits = j.is_number_unsigned() ? j.get<uint64_t>() <= uint64_t(INT32_MAX)
                                           : j.get<int64_t>() >= INT32_MIN && j.get<int64_t>() <= INT32_MAX;
  if (!fits) throw FieldError("", j.dump() + " is beyond the range of a 32-bit integer");
  return int(j.get<int64_t>());
}

// Lists are checked element by element at any depth, and each level puts its index in front of the
// pointer: with a maximum of 10, [[1, 99]] fails at "/0/1".
void checkLimits(const Json& j, const FieldLimits& l) {
  if (j.is_array()) {
    for (size_t i = 0; i < j.size(); ++i) {
      try {
        checkLimits(j[i], l);
      } catch (FieldError& e) {
        throw FieldError("/" + std::to_string(i) + e.pointer, e.what());
      }
    }
    return;
  }
  if (!j.is_number()) return;  // the field's own load names the wrong kind
  const double d = j.get<double>();
  // aboveMin makes the lower bound exclusive: with min 0, the value 0 is refused when it is set
  // and accepted when it is not. The maximum is inclusive either way.
  const bool low = l.aboveMin ? !(d > l.min) : !(d >= l.min);
  if (!low && d <= l.max) return;
  std::string range = std::isinf(l.max) ? (l.aboveMin ? "above " : "at least ") + numberText(l.min)
                      : std::isinf(l.min) ? "at most " + numberText(l.max)
                                          : (l.aboveMin ? "above " + numberText(l.min) + " and at most " + numberText(l.max)
                                                        : numberText(l.min) + " to " + numberText(l.max));
  throw FieldError("", numberText(d) + " is out of range: it must be " + range);
}

// Accepts minCount to n numbers and leaves the rest of `out` untouched, so callers fill in
// defaults first, such as alpha 1 for a colour. A bad element throws after earlier ones were
// written, which is why the callers below pass a scratch array.
void loadFloats(const Json& j, float* out, int n, int minCount) {
  if (!j.is_array()) fieldFail("a list of " + std::to_string(n) + " numbers", j);
  if (int(j.size()) < minCount || int(j.size()) > n)
    throw FieldError("", "expected " + std::to_string(n) + " numbers, got " + std::to_string(j.size()));
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) throw FieldError("/" + std::to_string(i), "expected a number, got " + jsonKindName(j[i]));
    try {
      out[i] = floatOf(j[i]);
    } catch (FieldError& e) {
      throw FieldError("/" + std::to_string(i), e.what());
    }
  }
}

std::string refId(const Json& j) {
  if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string())
    throw FieldError("", "expected a reference {\"ref\": \"id\"} or null, got " + jsonKindName(j));
  return j["ref"].get<std::string>();
}

SceneObject* objectOf(Component* c) { return c ? &c->object() : nullptr; }

namespace {

Arg bindingArg(const Json& a, LoadContext& ctx, const std::string& at) {
  if (a.is_boolean()) return a.get<bool>();
  try {
    // Numbers go through the fields' own readers, so a binding's argument has
    // the same range checks as a field.
    if (a.is_number_integer()) return jsonInt(a);
    // Must follow the integer test: is_number() also holds for integers, and 3 would otherwise
    // become a Float argument.
    if (a.is_number()) return floatOf(a);
  } catch (FieldError& e) {
    throw FieldError(at + "/arg", e.what());
  }
  if (a.is_string()) return a.get<std::string>();
  if (a.is_object()) {
    try {
      return Ref<SceneObject>(ctx.object(refId(a)));
    } catch (FieldError& e) {
      throw FieldError(at + "/arg", e.what());
    }
  }
  if (!a.is_null()) throw FieldError(at + "/arg", "unsupported argument " + jsonKindName(a));
  return {};
}

// A binding to the object itself: "SetActive" with true or false shows or hides it.
bool bindToObject(EventBinding& eb, SceneObject* obj, const Json& b, LoadContext& ctx, const std::string& at) {
  // Returning false sends the binding on to the component search in loadBindings; once the binding
  // is known to mean the object, a bad argument throws instead.
  if (eb.op != "SetActive") return false;
  if (b.contains("type") && b["type"] != "SceneObject") return false;
  if (!b.contains("type"))
    for (auto& c : obj->components())
      if (c->type().op(eb.op)) return false;  // a component's own SetActive wins
  Arg raw = b.contains("arg") ? bindingArg(b["arg"], ctx, at) : Arg{};
  // invokeBinding reads this argument with std::get<bool>, so another kind must not get past here.
  if (argKindOf(raw) != ArgKind::Bool) throw FieldError(at + "/arg", "SetActive takes true (show) or false (hide)");
  // The component target stays null, and that is how invokeBinding recognises an object binding.
  eb.object = obj;
  eb.arg = raw;
  eb.opArg = ArgKind::Bool;
  eb.fixedArg = true;
  return true;
}

}  // namespace

void loadBindings(std::vector<EventBinding>& out, const Json& j, LoadContext& ctx, ArgKind eventValue) {
  if (!j.is_array()) fieldFail("a list of bindings", j);
  // Collected apart and moved into `out` only at the end, so a throw halfway leaves the caller's
  // bindings as they were.
  std::vector<EventBinding> result;
  for (size_t i = 0; i < j.size(); ++i) {
    const std::string at = "/" + std::to_string(i);
    const Json& b = j[i];
    if (!b.is_object()) throw FieldError(at, "expected a binding {\"target\", \"call\"}, got " + jsonKindName(b));
    for (auto& [k, v] : b.items())
      if (k != "target" && k != "type" && k != "call" && k != "arg")
        throw FieldError(at + "/" + k, "unknown binding key \"" + k + "\"");
    if (!b.contains("call") || !b["call"].is_string()) throw FieldError(at, "binding has no \"call\"");
    if (!b.contains("target")) throw FieldError(at, "binding has no \"target\"");
    std::string op = b["call"].get<std::string>();
    std::string id;
    try {
      id = refId(b["target"]);
    } catch (FieldError& e) {
      throw FieldError(at + "/target", e.what());
    }
    SceneObject* obj = nullptr;
    try {
      obj = ctx.object(id);
    } catch (FieldError& e) {
      throw FieldError(at + "/target", e.what());
    }
    EventBinding eb;
    eb.op = op;
    if (bindToObject(eb, obj, b, ctx, at)) {
      result.push_back(std::move(eb));
      continue;
    }
    Component* target = nullptr;
    if (b.contains("type")) {
      if (!b["type"].is_string()) throw FieldError(at + "/type", "expected a type name");
      auto* t = TypeRegistry::global().find(b["type"].get<std::string>());
      if (!t) throw FieldError(at + "/type", "unknown type \"" + b["type"].get<std::string>() + "\"");
      target = obj->getComponent(*t);
      if (!target) throw FieldError(at + "/target", "object \"" + id + "\" has no " + t->name);
    } else {
      // Without a "type", the first component in the object's order that has the operation is
      // taken; content needs "type" to reach a later one.
      for (auto& c : obj->components())
        if (c->type().op(op)) { target = c.get(); break; }
      if (!target) throw FieldError(at + "/call", "no component of \"" + id + "\" has an operation " + op);
    }
    if (!target->type().op(op)) throw FieldError(at + "/call", target->type().name + " has no operation " + op);
    eb.target = target;
    if (b.contains("arg")) {
      Arg raw = bindingArg(b["arg"], ctx, at);
      // The kind of the written argument selects the overload. The value is stored already
      // converted, and opArg records the choice so that invokeBinding finds the same overload
      // again.
      const OpInfo* info = target->type().resolve(op, argKindOf(raw));
      // A fixed argument is never dropped: content that gives one means it.
      if (info && info->arg == ArgKind::None && argKindOf(raw) != ArgKind::None)
        throw FieldError(at + "/arg", target->type().name + "." + op + " takes no argument");
      if (!info || !convertArg(raw, info->arg, eb.arg))
        throw FieldError(at + "/arg", target->type().name + "." + op + " takes " +
                                          argKindName(target->type().op(op)->arg) + ", not " +
                                          argKindName(argKindOf(raw)));
      eb.opArg = info->arg;
      eb.fixedArg = true;
    } else {
      // With no "arg" the event's own kind selects the overload. A click carries no value, so an
      // operation that needs one is refused now; a toggle or slider may still bind to an operation
      // without an argument.
      const OpInfo* info = target->type().resolve(op, eventValue);
      if (!info || (info->arg != ArgKind::None && eventValue == ArgKind::None))
        throw FieldError(at, target->type().name + "." + op + " needs an \"arg\" (" +
                                 argKindName(target->type().op(op)->arg) + ")");
      eb.opArg = info->arg;
    }
    result.push_back(std::move(eb));
  }
  out = std::move(result);
}

void invokeBinding(const EventBinding& b, const Arg& eventValue) {
  // Tests the handle and not get(): a destroyed component still has a set handle, so its binding
  // ends quietly below.
  if (!b.target.handle().null()) {
    Component* c = b.target.get();
    if (!c) return;  // its object is gone
    const OpInfo* o = c->type().op(b.op, b.opArg);
    Arg converted;
    // If the recorded overload is not found or the value does not convert, call() resolves afresh
    // from the value's kind and logs a warning if that fails too.
    if (!o || !convertArg(b.fixedArg ? b.arg : eventValue, o->arg, converted)) {
      c->type().call(*c, b.op, b.fixedArg ? b.arg : eventValue);
      return;
    }
    o->call(*c, converted);
    return;
  }
  if (SceneObject* o = b.object.get()) o->setActive(std::get<bool>(b.arg));
}

}  // namespace detail

void FieldTraits<Quat>::load(Quat& v, const Json& j, LoadContext&) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4))
    throw FieldError("", "expected Euler degrees [x, y, z] or a quaternion [x, y, z, w], got " + detail::jsonKindName(j));
  float f[4] = {0, 0, 0, 1};
  // Three numbers are Euler degrees and four are a quaternion; the size test above has already
  // ruled out other lengths.
  detail::loadFloats(j, f, 4, 3);
  if (j.size() == 4) {
    // Content lists x, y, z, w, while this constructor takes w first.
    const Quat q(f[3], f[0], f[1], f[2]);
    // Squared in double: components near the float limit would overflow in float.
    const double len2 = double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w;
    // Compares the squared length, so lengths up to about 1e-6 are refused. Others are normalised:
    // [0, 0, 0, 2] has len2 4 and is divided by 2, giving w = 1.
    if (!(len2 > 1e-12)) throw FieldError("", "a quaternion of length 0 is no rotation");
    v = Quat(float(q.w / std::sqrt(len2)), float(q.x / std::sqrt(len2)), float(q.y / std::sqrt(len2)),
             float(q.z / std::sqrt(len2)));
    return;
  }
  v = eulerDegrees({f[0], f[1], f[2]});
}

void FieldTraits<Color>::load(Color& v, const Json& j, LoadContext&) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    // Every character after '#' is checked here because std::stoi below would stop quietly at a
    // bad second digit or throw an exception that is not a FieldError.
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#' ||
        s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
      throw FieldError("", "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"");
    // Reads two hex digits at i, counting the '#' as position 0: "#FF8000" gives 255, 128 and 0,
    // so about 1, 0.502 and 0, with alpha 1.
    auto byte = [&](size_t i) { return float(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f; };
    v = Color(byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f);
    return;
  }
  float f[4] = {1, 1, 1, 1};
  // List channels are taken as written, with no division by 255; a fourth number is optional and
  // alpha defaults to 1.
  detail::loadFloats(j, f, 4, 3);
  v = Color(f[0], f[1], f[2], f[3]);
}

}  // namespace mp

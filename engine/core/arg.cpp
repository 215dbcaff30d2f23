/*
 * Names, converts and prints the values passed to registered operations. argKindOf turns the
 * variant's index into a kind, and the conversion and the printing both branch on that kind.
 */
#include "engine/core/arg.h"

#include <cmath>

#include "engine/core/scene_object.h"

namespace mp {

const char* argKindName(ArgKind k) {
  switch (k) {
    case ArgKind::None: return "no argument";
    case ArgKind::Int: return "an integer";
    case ArgKind::Float: return "a number";
    case ArgKind::Bool: return "a boolean";
    case ArgKind::String: return "a string";
    case ArgKind::Object: return "a scene object";
  }
  return "?";
}

ArgKind argKindOf(const Arg& a) {
  // The cases follow the order of types in Arg, so reordering the variant means changing them too.
  // Index 0 and a valueless variant give None.
  switch (a.index()) {
    case 1: return ArgKind::Int;
    case 2: return ArgKind::Float;
    case 3: return ArgKind::Bool;
    case 4: return ArgKind::String;
    case 5: return ArgKind::Object;
    default: return ArgKind::None;
  }
}

bool convertArg(const Arg& in, ArgKind kind, Arg& out) {
  ArgKind have = argKindOf(in);
  // Checked first, since a target that takes no argument accepts any value and drops it.
  if (kind == ArgKind::None) {
    out = std::monostate{};
    return true;
  }
  if (have == kind) {
    out = in;
    return true;
  }
  if (kind == ArgKind::Float && have == ArgKind::Int) {
    out = float(std::get<int>(in));
    return true;
  }
  if (kind == ArgKind::Int && have == ArgKind::Float) {
    float f = std::get<float>(in);
    // Only whole numbers convert: 3.0 gives 3, while 3.5 fails and leaves out untouched.
    if (f != std::floor(f)) return false;
    out = int(f);
    return true;
  }
  return false;
}

std::string argToString(const Arg& a) {
  switch (argKindOf(a)) {
    case ArgKind::None: return "";
    case ArgKind::Int: return std::to_string(std::get<int>(a));
    case ArgKind::Float: return std::to_string(std::get<float>(a));
    case ArgKind::Bool: return std::get<bool>(a) ? "true" : "false";
    case ArgKind::String: return "\"" + std::get<std::string>(a) + "\"";
    case ArgKind::Object: {
      auto* o = std::get<Ref<SceneObject>>(a).get();
      return o ? o->path() : "(missing object)";
    }
  }
  return "";
}

}  // namespace mp

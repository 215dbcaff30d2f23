#pragma once
// The argument of a registered operation: none, or one index, number, flag,
// text or scene object.

#include <string>
#include <variant>

#include "engine/core/handle.h"

namespace mp {

class SceneObject;

using Arg = std::variant<std::monostate, int, float, bool, std::string, Ref<SceneObject>>;

enum class ArgKind { None, Int, Float, Bool, String, Object };

const char* argKindName(ArgKind k);
/// Kind of the value an Arg holds.
ArgKind argKindOf(const Arg& a);
/// Converts `in` to `kind` (int <-> float, anything -> None); false when impossible.
[[nodiscard]] bool convertArg(const Arg& in, ArgKind kind, Arg& out);
std::string argToString(const Arg& a);

}  // namespace mp

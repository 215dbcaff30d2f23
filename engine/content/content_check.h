#pragma once
// Validates all content: builds every scene and template staged, resolving
// every reference, and throws the results away.

#include <vector>

#include "engine/content/content_error.h"

namespace mp {

class Engine;

/// Every error found in content/scenes and content/templates; empty when all is well.
[[nodiscard]] std::vector<ContentError> checkAllContent(Engine& e);

}  // namespace mp

#pragma once
// A reference to a template file: its path and the loaded template tree, which
// Engine::instantiate copies.

#include <string>

#include "engine/core/handle.h"

namespace mp {

class SceneObject;

struct TemplateRef {
  std::string path;
  Ref<SceneObject> root;
  explicit operator bool() const { return bool(root); }
  SceneObject* get() const { return root.get(); }
};

}  // namespace mp

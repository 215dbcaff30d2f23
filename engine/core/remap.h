#pragma once
// Maps entities of a template to those of its copy, so references that point
// inside the copied tree point into the copy.

#include <unordered_map>

#include "engine/core/handle.h"

namespace mp {

struct Remap {
  std::unordered_map<const Entity*, Entity*> map;
  template <class T>
  T* operator()(T* p) const {
    if (!p) return nullptr;
    auto it = map.find(static_cast<const Entity*>(p));
    return it == map.end() ? p : static_cast<T*>(it->second);
  }
};

}  // namespace mp

#pragma once
// Bookkeeping for GPU copies of CPU-side assets (meshes, textures). The copy is
// made lazily by the renderer and remade when the asset's version changes; a
// copy belongs to one GL context and is dropped (not deleted) once it is gone.

#include <cstdint>

namespace mp::detail {

struct GpuTag {
  unsigned id = 0;         ///< texture or vertex array name
  unsigned buffers[2]{};   ///< vertex and index buffers (meshes)
  uint64_t context = 0;    ///< context serial the names belong to, 0 = none
  uint32_t version = 0;    ///< asset version uploaded
  bool plain = false;      ///< meshes: every vertex colour uploaded is white
  bool mipped = false;     ///< textures: a mip chain was uploaded
  float anisotropy = 0;    ///< textures: the anisotropic filtering set, 0 = not yet
};

/// Serial of the GL context that is current, 0 when there is none.
uint64_t currentContextSerial();
void setCurrentContextSerial(uint64_t serial);

}  // namespace mp::detail

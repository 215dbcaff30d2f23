// Asset files (materials, meshes, sounds as synth descriptions and WAV files,
// textures): the first byte picks the kind, the rest is the file. Each loads
// or fails with an error; none crashes.

#include <cstdint>
#include <exception>

#include "app/registration.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/assets.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mp;
  static bool once = [] {
    app::registerAllTypes();
    Assets::setContentRoot(fuzz::scratch().string());
    return true;
  }();
  (void)once;
  if (size == 0) return 0;
  struct Kind {
    const char* path;
    std::type_index type;
  };
  const Kind kinds[] = {
      {"materials/fuzz.json", typeid(Material)}, {"meshes/fuzz.json", typeid(Mesh)},
      {"sounds/fuzz.json", typeid(AudioClip)},   {"sounds/fuzz.wav", typeid(AudioClip)},
      {"textures/fuzz.png", typeid(Texture)},
  };
  const Kind& k = kinds[data[0] % (sizeof kinds / sizeof kinds[0])];
  fuzz::writeFile(fuzz::scratch() / k.path, fuzz::asText(data + 1, size - 1));
  Assets::clearCache();
  try {
    (void)Assets::load(k.type, k.path);
  } catch (std::exception& e) {
    (void)Assets::explain(e, k.path);
  }
  return 0;
}

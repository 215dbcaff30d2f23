// Asset files (materials, meshes, sounds as synth descriptions, WAV and Ogg
// files, textures, glTF models as .glb and as .gltf): the first byte picks the
// kind, the rest is the file. Each loads or fails with an error; none crashes.
// A model that loads is built too, as its first draw would.

#include <cstdint>
#include <exception>
#include <string_view>
#include <vector>

#include "app/registration.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/vorbis_stream.h"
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
      {"textures/fuzz.png", typeid(Texture)},    {"models/fuzz.glb", typeid(Mesh)},
      {"models/fuzz.gltf", typeid(Mesh)},        {"sounds/fuzz.ogg", typeid(AudioClip)},
  };
  const Kind& k = kinds[data[0] % (sizeof kinds / sizeof kinds[0])];
  fuzz::writeFile(fuzz::scratch() / k.path, fuzz::asText(data + 1, size - 1));
  Assets::clearCache();
  try {
    auto asset = Assets::load(k.type, k.path);
    if (k.type == typeid(Mesh)) (void)std::static_pointer_cast<Mesh>(asset)->vertices();
    if (std::string_view(k.path).ends_with(".ogg")) {  // streamed: decode some of it as a voice would
      auto stream = VorbisStream::open(Assets::contentRoot() + "/" + k.path);
      std::vector<float> block(4096 * size_t(stream->channels()));
      for (int i = 0; i < 16 && stream->read(block.data(), 4096, false) == 4096; ++i) {
      }
      stream->seek(stream->frames() / 2);
      (void)stream->read(block.data(), 4096, true);
    }
  } catch (std::exception& e) {
    (void)Assets::explain(e, k.path);
  }
  return 0;
}

// Scene and template files: any bytes parse, build (against the shipped
// content's templates and assets) and are thrown away, or fail with a content error.

#include <cstdint>

#include "app/registration.h"
#include "engine/content/scene_builder.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mp;
  static bool once = [] {
    app::registerAllTypes();
    Assets::setContentRoot(MP_CONTENT_DIR);
    Log::setGameOutput(false);
    return true;
  }();
  (void)once;
  Engine e;
  Json doc;
  try {
    doc = parseJsonText(fuzz::asText(data, size));
  } catch (JsonTextError&) {
    return 0;
  }
  // The same document as a scene and as a template's object.
  try {
    StagedScene s = SceneBuilder(e).buildScene("scenes/Fuzz.json", doc);
    SceneBuilder(e).discard(s);
  } catch (ContentError&) {
  }
  TemplateCache::clear(e);
  return 0;
}

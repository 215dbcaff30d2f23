// Option records load from content with their assets, and bad ones say where.

#include <gtest/gtest.h>

#include "engine/core/assets.h"
#include "engine/render/register_render_types.h"
#include "game/shared/play/option_info.h"

namespace game {
namespace {

// A load context that can resolve assets and nothing else. A record that asks for an object,
// component or template gets a FieldError naming the id, so such a reference cannot pass unnoticed
// as null.
struct AssetsOnly : mp::LoadContext {
  mp::SceneObject* object(const std::string& id) override { throw mp::FieldError("", "no object " + id); }
  mp::Component* component(const std::string& id, const mp::TypeInfo&) override {
    throw mp::FieldError("", "no component " + id);
  }
  mp::SceneObject* templateRoot(const std::string& p) override { throw mp::FieldError("", "no template " + p); }
  std::shared_ptr<void> asset(std::type_index t, const std::string& path) override {
    try {
      return mp::Assets::load(t, path);
    } catch (std::exception& e) {
      // Turns whatever the asset loader throws into the error type that field loading reports.
      throw mp::FieldError("", e.what());
    }
  }
};

TEST(OptionInfo, FlagsLoadWithTheirMaterials) {
  // Material paths in the records are relative to this root, so it is set before the first load.
  mp::Assets::setContentRoot(MP_CONTENT_DIR);
  mp::registerRenderTypes();
  AssetsOnly ctx;
  std::vector<FlagInfo> flags;
  mp::FieldTraits<std::vector<FlagInfo>>::load(
      flags, mp::Json::parse(R"([{"flagName": "Stripes", "material": "materials/bus_yellow.json"}, {"flagName": "None"}])"),
      ctx);
  ASSERT_EQ(flags.size(), 2u);
  EXPECT_EQ(flags[0].flagName, "Stripes");
  ASSERT_TRUE(flags[0].material);
  EXPECT_EQ(flags[0].material.path, "materials/bus_yellow.json");
  // A record without a material is valid and leaves the reference empty.
  EXPECT_FALSE(flags[1].material);

  try {
    // The second key differs from flagName by one capital. The first record is good, so the
    // failure comes partway through the list, and the pointer's 1 is the index of the bad record.
    mp::FieldTraits<std::vector<FlagInfo>>::load(flags, mp::Json::parse(R"([{"flagName": "A"}, {"flagname": "B"}])"), ctx);
    // Without this, a load that wrongly succeeded would skip the catch block and its checks.
    ADD_FAILURE() << "loaded";
  } catch (mp::FieldError& e) {
    EXPECT_EQ(e.pointer, "/1/flagname");
    EXPECT_STREQ(e.what(), "FlagInfo has no field \"flagname\"");
  }
  EXPECT_EQ(flags.size(), 2u) << "a failed load leaves the list as it was";
}

}  // namespace
}  // namespace game

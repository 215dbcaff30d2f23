// What a camera draws and in which batches, worked out without a GL context.

#include "engine/render/draw_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/quality_settings.h"

namespace mp::test {
namespace {

using detail::DrawBatch;
using detail::DrawList;
using detail::DrawView;

class DrawListTest : public ::testing::Test {
 protected:
  DrawListTest() { QualitySettings::setQualityLevel(QualitySettings::kDefaultLevel); }

  std::shared_ptr<Material> material(MaterialKind kind = MaterialKind::Lit) {
    return std::make_shared<Material>(kind, Color(1, 1, 1, 1));
  }
  /// A box of `size` metres at `at`, drawn with `m`, in the visible list.
  MeshRenderer* box(Vec3 at, std::shared_ptr<Material> m, Vec3 size = Vec3(1), int layer = 0) {
    SceneObject* o = engine.createObject("Box");
    o->setPosition(at);
    o->setLocalScale(size);
    o->setLayer(layer);
    auto* r = o->addComponent<MeshRenderer>();
    r->primitive = PrimitiveType::Box;
    r->setSharedMaterial(std::move(m));
    visible.push_back(r);
    return r;
  }
  /// The camera at the origin looking along +Z.
  static DrawView view(bool lightsInView = false) {
    DrawView v;
    v.localCells = lightsInView;
    return v;
  }
  /// The renderers of each batch, in draw order.
  std::vector<std::vector<MeshRenderer*>> batches() const {
    std::vector<std::vector<MeshRenderer*>> out;
    for (const DrawBatch& b : list.batches()) {
      out.emplace_back();
      for (size_t i = b.first; i < b.first + b.count; ++i) out.back().push_back(list.parts()[i].renderer);
    }
    return out;
  }

  Engine engine;
  std::vector<MeshRenderer*> visible;
  DrawList list;
};

TEST_F(DrawListTest, PartsBatchOnlyWhenEverythingADrawSharesIsTheSame) {
  // The second box differs from the first in one way; the first is at (0, 0, 10).
  struct Case {
    const char* name;
    Vec3 at;
    bool sameMaterial, mirrored, receivesShadows, lightsInView;
    Vec3 size;
    size_t batches;
  };
  const Case cases[] = {
      {"alike, same cell", {2, 0, 10}, true, false, true, true, Vec3(1), 1},
      {"another material", {2, 0, 10}, false, false, true, true, Vec3(1), 2},
      {"mirrored", {2, 0, 10}, true, true, true, true, Vec3(1), 2},
      {"receives no shadows", {2, 0, 10}, true, false, false, true, Vec3(1), 2},
      {"another cell, lights in view", {40, 0, 10}, true, false, true, true, Vec3(1), 2},
      {"another cell, no lights in view", {40, 0, 10}, true, false, true, false, Vec3(1), 1},
      {"another cell, beyond the lights' reach", {40, 0, 150}, true, false, true, true, Vec3(1), 1},
      {"large, same cell", {2, 0, 10}, true, false, true, true, Vec3(30, 1, 1), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    visible.clear();
    auto shared = material();
    box(c.at.z > 100 ? Vec3(0, 0, 120) : Vec3(0, 0, 10), shared);
    MeshRenderer* second = box(c.at, c.sameMaterial ? shared : material(), c.size);
    if (c.mirrored) second->object().setLocalScale({-1, 1, 1});
    second->receiveShadows = c.receivesShadows;
    list.build(view(c.lightsInView), visible);
    ASSERT_EQ(list.batches().size(), c.batches);
    size_t drawn = 0;
    for (const DrawBatch& b : list.batches()) drawn += b.count;
    EXPECT_EQ(drawn, 2u) << "each part drawn once";
    for (const auto& p : list.parts()) EXPECT_EQ(p.large, p.renderer == second && c.size.x > 24);
  }
}

TEST_F(DrawListTest, OpaqueBatchesNearestFirstThenBlendedFarToNearInTheirOrder) {
  auto wall = material(), stone = material(), glass = material(MaterialKind::Transparent);
  MeshRenderer* far = box({0, 0, 60}, wall);
  MeshRenderer* nearStone = box({0, 0, 5}, stone);
  MeshRenderer* farStone = box({0, 0, 80}, stone);  // batches with the near stone: the batch is near
  MeshRenderer* glassNear = box({1, 0, 8}, glass);
  MeshRenderer* glassFar = box({0, 0, 30}, glass);
  MeshRenderer* glassBeside = box({-1, 0, 8}, glass);  // the same depth as glassNear, collected after it
  list.build(view(), visible);
  using Row = std::vector<MeshRenderer*>;
  std::vector<Row> want = {{nearStone, farStone}, {far}, {glassFar}, {glassNear}, {glassBeside}};
  auto got = batches();
  ASSERT_EQ(got.size(), want.size());
  if (got[0].size() == 2 && got[0][0] == farStone) std::swap(got[0][0], got[0][1]);  // either order within a batch
  EXPECT_EQ(got, want);
  EXPECT_EQ(list.opaqueCount(), 3u);
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(list.batches()[i].blended, i >= 2) << "batch " << i;
  const Bounds& b = list.batches()[0].bounds;
  EXPECT_FLOAT_EQ(b.min.z, 4.5f) << "a batch's bounds hold all its renderers";
  EXPECT_FLOAT_EQ(b.max.z, 80.5f);
}

TEST_F(DrawListTest, EquallyNearBatchesDrawInTheOrderTheirMaterialsWereMadeWhateverTheirAddresses) {
  // The camera sits inside both boxes, so both batches are 0 m away: which draws
  // first decides which of two touching surfaces shows. Made second at the lower
  // address, then first at the higher one (and the other way round): addresses
  // must not decide.
  for (bool madeFirstHigher : {true, false}) {
    visible.clear();
    std::optional<Material> slots[2];  // slots[0] at the lower address
    int first = madeFirstHigher ? 1 : 0;
    Material& madeFirst = slots[first].emplace();
    Material& madeSecond = slots[1 - first].emplace();
    auto alias = [](Material& m) { return std::shared_ptr<Material>(std::shared_ptr<Material>(), &m); };
    MeshRenderer* b = box({0, 0, 0}, alias(madeSecond), Vec3(4));
    MeshRenderer* a = box({0, 0, 0}, alias(madeFirst), Vec3(4));
    list.build(view(), visible);
    using Row = std::vector<MeshRenderer*>;
    EXPECT_EQ(batches(), (std::vector<Row>{{a}, {b}})) << (madeFirstHigher ? "made first at the higher address" : "made first at the lower address");
  }
}

TEST_F(DrawListTest, FadeFallsOverTheLastTenthOfTheCullDistanceAtMostTenMetres) {
  struct Case {
    float cull, distance, fade;
  };
  const Case cases[] = {
      {100, 80, 1}, {100, 90, 1}, {100, 95, 0.5f}, {100, 100, 0}, {100, 130, 0},
      {20, 17.9f, 1}, {20, 19, 0.5f},     // a tenth of 20 m
      {400, 385, 1}, {400, 395, 0.5f},  // the band stops at 10 m
      {0, 50, 1}, {-5, 50, 1},           // no distance: never fades
  };
  for (const Case& c : cases)
    EXPECT_NEAR(detail::fadeAt(c.cull, c.distance), c.fade, 1e-5f) << "cull " << c.cull << " at " << c.distance;
}

TEST_F(DrawListTest, FadeIsMeasuredAsTheCameraMeasuresAndMakesItsBatchFade) {
  auto m = material();
  box({40, 0, 92}, m, Vec3(1), 3);  // 92 m along the view, 100.3 m away
  box({0, 0, 20}, material(), Vec3(1), 3);
  box({0, 0, 20}, material(), Vec3(1), 0);  // layer 0 has no cull distance
  DrawView v = view();
  v.cullDistance[3] = 100;
  for (bool spherical : {false, true}) {
    SCOPED_TRACE(spherical ? "spherical" : "along the view");
    v.spherical = spherical;
    list.build(v, visible);
    float want = spherical ? 0.0f : 0.8f;
    for (const auto& p : list.parts()) {
      if (p.renderer == visible[0]) EXPECT_NEAR(p.fade, want, 1e-3f);
      else EXPECT_EQ(p.fade, 1.0f);
    }
    for (const DrawBatch& b : list.batches())
      EXPECT_EQ(b.fades, list.parts()[b.first].renderer == visible[0]) << "only the fading box's batch fades";
  }
  // One fading part among solid ones makes the whole batch fade.
  visible.clear();
  box({0, 0, 20}, m, Vec3(1), 3);
  box({4, 0, 20}, m, Vec3(1), 3);
  box({0, 0, 96}, m, Vec3(1), 3);
  v.spherical = false;
  list.build(v, visible);
  ASSERT_EQ(list.batches().size(), 1u);
  EXPECT_TRUE(list.batches()[0].fades);
}

TEST_F(DrawListTest, GroundCellsSplitAtEvery32MetresOnBothSidesOfZero) {
  using detail::groundCell;
  EXPECT_EQ(groundCell({0, 0, 0}), groundCell({31.9f, 500, 31.9f})) << "height plays no part";
  EXPECT_NE(groundCell({31.9f, 0, 0}), groundCell({32, 0, 0}));
  EXPECT_NE(groundCell({0, 0, 31.9f}), groundCell({0, 0, 32}));
  EXPECT_NE(groundCell({-0.1f, 0, 0}), groundCell({0.1f, 0, 0})) << "the cell left of zero is its own";
  EXPECT_NE(groundCell({0, 0, -0.1f}), groundCell({0, 0, 0.1f}));
  EXPECT_EQ(groundCell({-0.1f, 0, 0}), groundCell({-31.9f, 0, 0}));
  EXPECT_NE(groundCell({32, 0, 0}), groundCell({0, 0, 32})) << "x and z are not confused";
}

TEST_F(DrawListTest, EachMaterialOfOneSubmeshIsAPassAndSkyboxesAreNotDrawn) {
  MeshRenderer* r = box({0, 0, 10}, material());
  r->materials.push_back(AssetRef<Material>{"", material(MaterialKind::Transparent)});
  r->materials.push_back(AssetRef<Material>{"", material(MaterialKind::Skybox)});
  MeshRenderer* none = box({0, 0, 12}, nullptr);
  none->materials.clear();
  list.build(view(), visible);
  ASSERT_EQ(list.parts().size(), 3u) << "lit pass, blended pass, fallback; no sky";
  EXPECT_EQ(list.opaqueCount(), 2u);
  EXPECT_EQ(list.parts()[2].material->kind, MaterialKind::Transparent);
  bool fallback = false;
  for (size_t i = 0; i < 2; ++i) fallback = fallback || list.parts()[i].material == &detail::fallbackMaterial();
  EXPECT_TRUE(fallback) << "a renderer without materials draws magenta";
  // Nothing visible: nothing to draw, and nothing left from the last build.
  visible.clear();
  list.build(view(), visible);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(list.batches().empty());
}

TEST_F(DrawListTest, TheViewTakesTheCamerasScaledCullDistancesOnlyWhereSet) {
  SceneObject* o = engine.createObject("Camera");
  o->setPosition({1, 2, 3});
  auto* cam = o->addComponent<Camera>();
  cam->layerCullDistances[4] = 80;
  cam->layerCullSpherical = true;
  DrawView v = DrawView::of(*cam, true);
  EXPECT_EQ(v.position, Vec3(1, 2, 3));
  EXPECT_TRUE(v.spherical);
  EXPECT_TRUE(v.localCells);
  EXPECT_EQ(v.cullDistance[4], cam->effectiveCullDistance(4));
  EXPECT_GT(v.cullDistance[4], 0);
  EXPECT_EQ(v.cullDistance[0], 0) << "an unset layer does not fade at the far plane";
}

}  // namespace
}  // namespace mp::test

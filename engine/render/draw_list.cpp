#include "engine/render/draw_list.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/primitives.h"

namespace mp::detail {

namespace {
constexpr float kCellSize = 32;      ///< metres: instances batch within a ground cell
constexpr float kLargeObject = 24;   ///< metres across the ground: lit from the large-object list
constexpr float kLocalLights = 100;  ///< metres from the camera within which batches keep to cells
}  // namespace

DrawView DrawView::of(const Camera& cam, bool lightsInView) {
  DrawView v;
  v.position = cam.object().position();
  v.forward = cam.object().forward();
  for (int layer = 0; layer < Camera::kLayerCount; ++layer)
    if (cam.layerCullDistances[size_t(layer)] > 0) v.cullDistance[size_t(layer)] = cam.effectiveCullDistance(layer);
  v.spherical = cam.layerCullSpherical;
  v.localCells = lightsInView;
  return v;
}

float fadeAt(float cull, float distance) {
  float band = std::min(cull * 0.1f, 10.0f);
  return band > 0 ? std::clamp((cull - distance) / band, 0.0f, 1.0f) : 1.0f;
}

uint64_t groundCell(Vec3 p) {
  auto q = [](float v) { return uint64_t(uint32_t(int32_t(std::floor(v / kCellSize)))); };
  return (q(p.x) << 32) | q(p.z);
}

Material& fallbackMaterial() {
  static Material m(MaterialKind::Lit, Color(1, 0, 1, 1));  // no material: magenta, as editors show it
  return m;
}

const Mesh* drawnMeshOf(const MeshRenderer& r) {
  return r.mesh.ptr ? r.mesh.ptr.get() : Primitives::get(r.primitive).get();
}

void DrawList::build(const DrawView& view, const std::vector<MeshRenderer*>& visible) {
  parts_.clear();
  blended_.clear();
  batches_.clear();
  Vec3 camPos = view.position;
  uint64_t nth = 0;
  for (MeshRenderer* r : visible) {
    ++nth;
    const Mesh* mesh = drawnMeshOf(*r);
    if (!mesh || mesh->indices().empty()) continue;
    const Bounds& b = r->worldBounds();
    Vec3 c = b.center();
    float depth = glm::dot(c - camPos, view.forward);
    float cull = view.cullDistance[size_t(r->object().layer() & 31)];
    float fade = cull > 0 ? fadeAt(cull, view.spherical ? glm::length(c - camPos) : depth) : 1.0f;
    Vec3 ext = b.extents();
    bool large = std::max(ext.x, ext.z) * 2 > kLargeObject;
    bool mirrored = glm::determinant(glm::mat3(r->object().localToWorld())) < 0;
    // Cells keep a batch's light list local, near the camera where pools of
    // light are seen; far off (in the fog) and with no point or spot light in
    // view, one batch per material will do.
    bool local = view.localCells && glm::length(c - camPos) < kLocalLights;
    uint64_t cell = large ? nth : local ? groundCell(c) : 0;  // a large object: a cell of its own
    forEachPart(*r, *mesh, [&](Material* m, SubMesh sub) {
      if (m->kind == MaterialKind::Skybox) return;
      DrawPart p{r, m, const_cast<Mesh*>(mesh), sub, cell, depth, fade, mirrored, large, 0};
      p.order = uint32_t(m->blended() ? blended_.size() : parts_.size());
      if (m->blended()) p.cell = blended_.size();  // blended parts keep their order among equal depths
      (m->blended() ? blended_ : parts_).push_back(p);
    });
  }
  opaqueCount_ = parts_.size();
  if (parts_.empty() && blended_.empty()) return;

  auto sameBatch = [](const DrawPart& a, const DrawPart& b) {
    return !a.large && !b.large && a.material == b.material && a.mesh == b.mesh && a.sub.firstIndex == b.sub.firstIndex &&
           a.mirrored == b.mirrored && a.cell == b.cell && a.renderer->receiveShadows == b.renderer->receiveShadows;
  };
  // By creation and collection, never by address: the same scene draws in the same
  // order every run (a full order, so no stable sort and its buffer are needed).
  std::sort(parts_.begin(), parts_.end(), [](const DrawPart& a, const DrawPart& b) {
    if (a.material != b.material) return a.material->serial() < b.material->serial();
    if (a.mesh != b.mesh) return a.mesh->serial() < b.mesh->serial();
    if (a.sub.firstIndex != b.sub.firstIndex) return a.sub.firstIndex < b.sub.firstIndex;
    if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
    if (a.renderer->receiveShadows != b.renderer->receiveShadows) return a.renderer->receiveShadows;
    if (a.cell != b.cell) return a.cell < b.cell;
    return a.order < b.order;
  });
  std::sort(blended_.begin(), blended_.end(),
            [](const DrawPart& a, const DrawPart& b) { return a.depth != b.depth ? a.depth > b.depth : a.cell < b.cell; });
  for (size_t i = 0; i < parts_.size();) {
    size_t j = i + 1;
    Bounds bb = parts_[i].renderer->worldBounds();
    bool fades = parts_[i].fading();
    while (j < parts_.size() && sameBatch(parts_[i], parts_[j])) {
      const Bounds& o = parts_[j].renderer->worldBounds();
      bb = {glm::min(bb.min, o.min), glm::max(bb.max, o.max)};
      fades = fades || parts_[j].fading();
      ++j;
    }
    batches_.push_back({i, j - i, bb, false, fades});
    i = j;
  }
  // Nearest batches first, so the depth test spares most shading of what lies behind.
  std::sort(batches_.begin(), batches_.end(), [&](const DrawBatch& a, const DrawBatch& b) {
    auto nearest = [&](const Bounds& x) { return glm::length(glm::clamp(camPos, x.min, x.max) - camPos); };
    float na = nearest(a.bounds), nb = nearest(b.bounds);
    return na != nb ? na < nb : a.first < b.first;
  });
  for (const DrawPart& p : blended_) {
    batches_.push_back({parts_.size(), 1, p.renderer->worldBounds(), true, p.fading()});
    parts_.push_back(p);
  }
}

}  // namespace mp::detail

#include "engine/render/mesh_renderer.h"

#include "engine/core/scene_object.h"

namespace mp {

namespace {
// In the order enabled, which is the draw order among equals. Leaving renderers
// leave a null entry, closed up at the next read.
std::vector<Ref<MeshRenderer>>& live() {
  static std::vector<Ref<MeshRenderer>> v;
  return v;
}
bool& liveGaps() {
  static bool gaps = false;
  return gaps;
}
uint64_t liveChangeCount = 0;
// Renderers switched off while seen: they still owe their behaviours an
// onBecameInvisible, delivered in the next render step.
std::vector<Ref<MeshRenderer>>& hidden() {
  static std::vector<Ref<MeshRenderer>> v;
  return v;
}
}  // namespace

std::shared_ptr<Mesh> MeshRenderer::drawnMesh() const {
  if (mesh.ptr) return mesh.ptr;
  return Primitives::get(primitive);
}

void MeshRenderer::setMesh(std::shared_ptr<Mesh> m) {
  mesh.path.clear();
  mesh.ptr = std::move(m);
}

Material* MeshRenderer::sharedMaterial() const { return materials.empty() ? nullptr : materials[0].ptr.get(); }

void MeshRenderer::setSharedMaterial(std::shared_ptr<Material> m) {
  if (materials.empty()) materials.emplace_back();
  materials[0].path.clear();
  materials[0].ptr = std::move(m);
  ownMaterial_ = false;
}

Material* MeshRenderer::material() {
  if (materials.empty()) materials.emplace_back();
  if (!ownMaterial_) {
    auto& slot = materials[0];
    slot.ptr = slot.ptr ? slot.ptr->clone() : std::make_shared<Material>();
    ownMaterial_ = true;
  }
  return materials[0].ptr.get();
}

bool MeshRenderer::movedSinceShadowed() const {
  uint32_t pose = object().poseVersion();
  if (!shadowSeen_) {
    shadowSeen_ = true;
    shadowPose_ = pose;
  } else if (pose != shadowPose_) {
    shadowMoved_ = true;  // for good: a vehicle that stops for a while still redraws only its own shadow
  }
  return shadowMoved_;
}

const Bounds& MeshRenderer::worldBounds() const {
  const Mesh* m = mesh.ptr ? mesh.ptr.get() : Primitives::get(primitive).get();
  uint32_t pose = object().poseVersion(), mv = m ? m->version() : 0;
  if (boundsValid_ && m == boundsMesh_ && pose == boundsPose_ && mv == boundsMeshVersion_) return bounds_;
  if (!m) {
    Vec3 p = object().position();
    bounds_ = {p, p};
  } else {
    bounds_ = m->bounds().transformed(object().localToWorld());
  }
  boundsMesh_ = m;
  boundsPose_ = pose;
  boundsMeshVersion_ = mv;
  boundsValid_ = true;
  return bounds_;
}

void MeshRenderer::compactLive() {
  if (!liveGaps()) return;
  auto& v = live();
  size_t n = 0;
  for (auto& r : v)
    if (MeshRenderer* m = r.get()) {
      m->liveSlot_ = n;
      v[n++] = r;
    }
  v.resize(n);
  liveGaps() = false;
}

const std::vector<Ref<MeshRenderer>>& MeshRenderer::liveRenderers() {
  compactLive();
  return live();
}

std::vector<MeshRenderer*> MeshRenderer::allRenderers() {
  compactLive();
  std::vector<MeshRenderer*> out;
  out.reserve(live().size());
  for (auto& r : live())
    if (MeshRenderer* m = r.get()) out.push_back(m);
  return out;
}

uint64_t MeshRenderer::liveChanges() { return liveChangeCount; }

void MeshRenderer::onEnable() {
  ++liveChangeCount;
  liveSlot_ = live().size();
  live().emplace_back(this);
}

// A scene unload disables every renderer: a search per renderer would make that quadratic.
void MeshRenderer::onDisable() {
  ++liveChangeCount;
  auto& v = live();
  if (liveSlot_ < v.size() && v[liveSlot_].handle() == handle()) v[liveSlot_].reset();
  else std::erase_if(v, [this](const Ref<MeshRenderer>& r) { return r.handle() == handle(); });
  liveGaps() = true;
  if (visible_) hidden().emplace_back(this);
}

void MeshRenderer::takeDisabledWhileVisible(std::vector<Ref<MeshRenderer>>& out) {
  out.clear();
  out.swap(hidden());  // both lists keep their capacity
}

}  // namespace mp

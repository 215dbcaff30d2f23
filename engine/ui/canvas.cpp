/*
 * Keeps a list of the enabled canvases and derives scale, size, sorting and layout from the screen
 * and the parent chain. A nested canvas walks up its parents: scale and layout come from the root,
 * while sorting stops at the nearest canvas that is a root or overrides it. Enabling adds a canvas
 * to the list and disabling removes it, so the static functions see only enabled ones.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/render/screen.h"
#include "engine/ui/rect_transform.h"

namespace mp {

namespace {
std::vector<Ref<Canvas>>& live() {
  static std::vector<Ref<Canvas>> v;
  return v;
}
uint64_t gOrder = 0;
}  // namespace

void Canvas::onEnable() {
  // Each enable takes a new number, so a canvas that is disabled and enabled again moves above its
  // equals in sortingOrder.
  order_ = ++gOrder;
  live().emplace_back(this);
}
void Canvas::onDisable() {
  // Entries whose canvas is already gone are dropped in the same sweep.
  std::erase_if(live(), [this](const Ref<Canvas>& r) { return r.handle() == handle() || !r; });
}

bool Canvas::isRootCanvas() const {
  for (SceneObject* p = object().parent(); p; p = p->parent())
    if (p->getComponent<Canvas>()) return false;
  return true;
}

float Canvas::scaleFactor() const {
  if (!isRootCanvas()) {
    for (SceneObject* p = object().parent(); p; p = p->parent())
      if (auto* c = p->getComponent<Canvas>(); c && c->isRootCanvas()) return c->scaleFactor();
  }
  if (scaleMode == CanvasScaleMode::ConstantPixelSize) return constantScaleFactor > 0 ? constantScaleFactor : 1.0f;
  float rw = referenceResolution.x > 0 ? referenceResolution.x : 800;
  float rh = referenceResolution.y > 0 ? referenceResolution.y : 600;
  const float sw = float(Screen::width()) / rw, sh = float(Screen::height()) / rh;
  // With an 800x600 reference on a 1600x600 screen the ratios are 2 and 1: Expand takes 1, giving
  // a 1600x600 unit canvas, and Shrink takes 2, giving 800x300.
  if (screenMatchMode == ScreenMatchMode::Expand) return std::min(sw, sh);
  if (screenMatchMode == ScreenMatchMode::Shrink) return std::max(sw, sh);
  // Blend in log space, so matching halfway between a doubled width and an
  // unchanged height gives sqrt(2), not 1.5.
  float lw = std::log2(sw), lh = std::log2(sh);
  float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  return std::exp2(lw + (lh - lw) * m);
}

Vec2 Canvas::size() const {
  float s = scaleFactor();
  return {float(Screen::width()) / s, float(Screen::height()) / s};
}

int Canvas::effectiveSortingOrder() const {
  if (isRootCanvas() || overrideSorting) return sortingOrder;
  for (SceneObject* p = object().parent(); p; p = p->parent())
    if (auto* c = p->getComponent<Canvas>()) return c->effectiveSortingOrder();
  return sortingOrder;
}

void Canvas::updateLayout() {
  if (!isRootCanvas()) {
    for (SceneObject* p = object().parent(); p; p = p->parent())
      if (auto* c = p->getComponent<Canvas>(); c && c->isRootCanvas()) return c->updateLayout();
    return;
  }
  auto* rt = object().getComponent<RectTransform>();
  // applyLayout needs a RectTransform, so a root canvas without one gets it on its first layout.
  if (!rt) rt = object().addComponent<RectTransform>();
  rt->applyLayout();
}

std::vector<Canvas*> Canvas::rootCanvasesInOrder() {
  std::vector<Canvas*> out;
  rootCanvasesInOrder(out);
  return out;
}

void Canvas::rootCanvasesInOrder(std::vector<Canvas*>& out) {
  out.clear();
  for (auto& r : live())
    if (Canvas* c = r.get(); c && c->isRootCanvas()) out.push_back(c);
  // Enable order is unique, so this is a total order: no stable sort (and its buffer) needed.
  std::sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
    return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder : a->order_ < b->order_;
  });
}

void Canvas::forceUpdateCanvases() {
  for (Canvas* c : rootCanvasesInOrder()) c->updateLayout();
}

}  // namespace mp

/*
 * Resolves anchored rectangles from each parent to its child. Sizes are computed on demand by
 * climbing through parentRect() and rect(), while applyLayout() goes down the tree and writes
 * positions into the scene objects. The screen conversions read those written matrices, so they
 * first ask the root canvas to update its layout.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/scene_object.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/portrait_placement.h"

namespace mp {

namespace {
bool isRootCanvasObject(const SceneObject& o) {
  auto* c = o.getComponent<Canvas>();
  return c && c->isRootCanvas();
}
}  // namespace

Rect RectTransform::parentRect() const {
  const SceneObject& o = object();
  if (isRootCanvasObject(o)) {
    Vec2 s = o.getComponent<Canvas>()->size();
    return {-s.x * 0.5f, -s.y * 0.5f, s.x, s.y};
  }
  if (SceneObject* p = o.parent())
    if (auto* prt = p->getComponent<RectTransform>()) return prt->rect();
  // Without a parent rectangle the screen stands in, with its origin at the corner rather than the
  // centre.
  return {0, 0, float(Screen::width()), float(Screen::height())};
}

Rect RectTransform::rect() const {
  // A root canvas ignores its own anchors, pivot and sizeDelta. This also ends the climb.
  if (isRootCanvasObject(object())) return parentRect();
  Rect pr = parentRect();
  // With a parent 800 wide, anchors 0.25 to 0.75, spanScale 1 and sizeDelta 20, the width is 800 *
  // 0.5 + 20 = 420.
  Vec2 size = pr.size() * (anchorMax - anchorMin) * spanScale + sizeDelta;
  return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

void RectTransform::applyLayout() {
  SceneObject& o = object();
  if (auto* c = o.getComponent<Canvas>(); c && c->isRootCanvas()) {
    float s = c->scaleFactor();
    Vec3 pos(float(Screen::width()) * 0.5f, float(Screen::height()) * 0.5f, 0);
    // A root canvas covers the screen: world units are screen pixels.
    if (o.parent()) {
      o.setPosition(pos);
    } else if (o.localPosition() != pos) {
      o.setLocalPosition(pos);
    }
    if (o.localScale() != Vec3(s, s, s)) o.setLocalScale(Vec3(s, s, s));
    if (o.localRotation() != Quat(1, 0, 0, 0)) o.setLocalRotation(Quat(1, 0, 0, 0));
  } else {
    // Runs before the anchors are read, so whatever it changes on this element counts in this same
    // pass.
    if (auto* pp = o.getComponent<PortraitPlacement>(); pp && pp->enabled()) pp->apply(*this);
    Rect pr = parentRect();
    Vec2 aMin = pr.min() + pr.size() * anchorMin;
    Vec2 aMax = pr.min() + pr.size() * anchorMax;
    // In a parent spanning -400 to 400, anchors 0.25 and 0.75 give -200 and 200; pivot 0.5 and
    // anchoredPosition 10 put the element at 10.
    Vec2 p = aMin + (aMax - aMin) * pivot + anchoredPosition;
    Vec3 lp = o.localPosition();
    if (lp.x != p.x || lp.y != p.y) o.setLocalPosition(Vec3(p, lp.z));
  }
  // Children are arranged before the descent, which then turns their values into positions.
  if (auto* g = o.getComponent<LayoutGroup>(); g && g->enabled()) g->arrange();
  for (SceneObject* child : o.children())
    if (auto* rt = child->getComponent<RectTransform>()) rt->applyLayout();
}

Canvas* RectTransform::canvas() const { return object().getComponentInParent<Canvas>(); }

Canvas* RectTransform::rootCanvas() const {
  Canvas* found = nullptr;
  for (SceneObject* o = &object(); o; o = o->parent())
    if (auto* c = o->getComponent<Canvas>()) found = c;
  // The climb never stops early, so the outermost canvas wins.
  return found;
}

std::array<Vec3, 4> RectTransform::worldCorners() {
  if (Canvas* c = rootCanvas()) c->updateLayout();
  Rect r = rect();
  const Mat4& m = object().localToWorld();
  auto at = [&](float x, float y) { return Vec3(m * Vec4(x, y, 0, 1)); };
  return {at(r.x, r.y), at(r.x, r.y + r.height), at(r.x + r.width, r.y + r.height), at(r.x + r.width, r.y)};
}

Rect RectTransform::screenRect() {
  auto c = worldCorners();
  Vec2 mn(c[0]), mx(c[0]);
  for (auto& p : c) {
    mn = glm::min(mn, Vec2(p));
    mx = glm::max(mx, Vec2(p));
  }
  return Rect::fromMinMax(mn, mx);
}

Vec2 RectTransform::screenToLocal(Vec2 screen) {
  if (Canvas* c = rootCanvas()) c->updateLayout();
  // The screen point lies on the canvas plane z = 0 of an overlay canvas; take
  // the element's plane through its origin so tilted elements still map.
  Mat4 inv = glm::inverse(object().localToWorld());
  Vec3 origin = Vec3(inv * Vec4(screen, 0, 1));
  Vec3 dir = Vec3(inv * Vec4(0, 0, 1, 0));
  // Slides along the view direction to local z = 0; an element seen edge-on has no such crossing
  // and keeps the unprojected point.
  if (std::abs(dir.z) > 1e-6f) origin -= dir * (origin.z / dir.z);
  return Vec2(origin);
}

Vec2 RectTransform::localToScreen(Vec2 local) {
  if (Canvas* c = rootCanvas()) c->updateLayout();
  return Vec2(object().localToWorld() * Vec4(local, 0, 1));
}

bool RectTransform::containsScreenPoint(Vec2 screen) { return rect().contains(screenToLocal(screen)); }

void RectTransform::setSizeWithCurrentAnchors(Vec2 size) {
  Rect pr = parentRect();
  // Inverts the size formula in rect(): 420 wanted over a 400 span stores 20.
  sizeDelta = size - pr.size() * (anchorMax - anchorMin) * spanScale;
}

}  // namespace mp

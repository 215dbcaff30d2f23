/*
 * Scrolls by changing the content's anchoredPosition, while measuring in the viewport's local
 * space. Setting a normalized position and dragging both end in moveContent, which drops locked
 * axes, clamps unless movement is unrestricted, refreshes the layout and raises the event. The two
 * bounds methods feed the position and clamping arithmetic.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/ui/canvas.h"

namespace mp {

RectTransform* ScrollRect::viewRect() {
  if (RectTransform* v = viewport.get()) return v;
  return object().getComponent<RectTransform>();
}

Rect ScrollRect::viewBounds() {
  RectTransform* v = viewRect();
  return v ? v->rect() : Rect();
}

Rect ScrollRect::contentBounds() {
  RectTransform* v = viewRect();
  RectTransform* c = content.get();
  if (!v || !c) return {};
  // Must come before the viewport matrix is read: worldCorners updates the layout, which may
  // change that matrix too.
  auto corners = c->worldCorners();
  Mat4 toView = glm::inverse(v->object().localToWorld());
  Vec2 mn(1e30f), mx(-1e30f);
  for (auto& w : corners) {
    Vec2 p(toView * Vec4(w, 1));
    mn = glm::min(mn, p);
    mx = glm::max(mx, p);
  }
  return Rect::fromMinMax(mn, mx);
}

Vec2 ScrollRect::normalizedPosition() {
  Rect cb = contentBounds(), vb = viewBounds();
  Vec2 out(0);
  for (int i = 0; i < 2; ++i) {
    float hidden = cb.size()[i] - vb.size()[i];
    // With a viewport from 0 to 100 and content from -50 to 250, 200 units are hidden and the
    // position is 50 / 200 = 0.25. Content that fits has nothing to divide by and reports 0 or 1.
    if (hidden > 0) out[i] = (vb.min()[i] - cb.min()[i]) / hidden;
    else out[i] = vb.min()[i] > cb.min()[i] ? 1.0f : 0.0f;
  }
  return out;
}

void ScrollRect::setNormalizedPosition(Vec2 p) {
  Rect cb = contentBounds(), vb = viewBounds();
  Vec2 delta(0);
  for (int i = 0; i < 2; ++i) {
    float hidden = cb.size()[i] - vb.size()[i];
    // Solves the same relation for the content's minimum: 0.25 of 200 hidden units puts it at -50.
    float want = vb.min()[i] - p[i] * hidden;
    delta[i] = want - cb.min()[i];
  }
  moveContent(delta);
}

// Returns the shift that brings the content back over the viewport. Content from -250 to 50 in a
// viewport from 0 to 100 leaves a gap at the far end and gets +50.
Vec2 ScrollRect::clampOffset() {
  Rect cb = contentBounds(), vb = viewBounds();
  Vec2 off(0);
  for (int i = 0; i < 2; ++i) {
    if (cb.size()[i] <= vb.size()[i]) off[i] = vb.min()[i] - cb.min()[i];  // smaller content sits at the start
    else if (cb.min()[i] > vb.min()[i]) off[i] = vb.min()[i] - cb.min()[i];
    else if (cb.max()[i] < vb.max()[i]) off[i] = vb.max()[i] - cb.max()[i];
  }
  return off;
}

void ScrollRect::moveContent(Vec2 viewDelta) {
  RectTransform* v = viewRect();
  RectTransform* c = content.get();
  if (!v || !c) return;
  if (!horizontal) viewDelta.x = 0;
  if (!vertical) viewDelta.y = 0;
  // A delta in viewport space, expressed in the space the content is placed in.
  auto toContentParent = [&](Vec2 d) {
    Vec3 w = v->object().transformDirection(Vec3(d, 0)) * v->object().lossyScale();
    SceneObject* parent = c->object().parent();
    if (!parent) return Vec2(w);
    Vec3 l = parent->inverseTransformDirection(w) / parent->lossyScale();
    return Vec2(l);
  };
  Vec2 before = c->anchoredPosition;
  c->anchoredPosition += toContentParent(viewDelta);
  if (movementType != ScrollMovement::Unrestricted) {
    // clampOffset measures through worldCorners, so it sees the position just written above.
    Vec2 off = clampOffset();
    if (!horizontal) off.x = 0;
    if (!vertical) off.y = 0;
    c->anchoredPosition += toContentParent(off);
  }
  if (Canvas* root = c->rootCanvas()) root->updateLayout();
  // A move that clamping undoes completely raises no event.
  if (c->anchoredPosition != before) onValueChanged.invoke();
}

void ScrollRect::onBeginDrag(const PointerEventData& e) {
  RectTransform* v = viewRect();
  if (!v || !content) return;
  // From where the pointer went down, so the content stays under the finger.
  dragStartLocal_ = v->screenToLocal(e.pressPosition);
  contentStart_ = content->anchoredPosition;
}

void ScrollRect::onDrag(const PointerEventData& e) {
  RectTransform* v = viewRect();
  RectTransform* c = content.get();
  if (!v || !c) return;
  // Relative to the drag start, so clamping at an edge does not accumulate.
  Vec2 now = v->screenToLocal(e.position);
  Vec2 wanted = now - dragStartLocal_;
  // Goes back to the starting position first, because the wanted delta spans the whole drag and
  // not just the last step.
  c->anchoredPosition = contentStart_;
  if (Canvas* root = c->rootCanvas()) root->updateLayout();
  moveContent(wanted);
}

}  // namespace mp

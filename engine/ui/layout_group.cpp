/*
 * Positions child elements in rows, columns or grids by rewriting their anchors, size and
 * position. arrange() first resizes the group to its content if asked, then hands the area inside
 * the padding to place(), which measures the children and calls put() for each. Sizes flow upwards
 * through preferredSize(), which looks into nested groups, while positions run from the top-left
 * corner with y decreasing downwards. Padding is read as left, right, top, bottom in x, y, z, w.
 */
#include "engine/ui/layout_group.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/ui/rect_transform.h"

namespace mp {

namespace {
Vec2 alignmentFactor(TextAnchor a) {
  // Relies on the anchors being numbered row by row from the top-left: 5 gives x = 1 and y = 0.5,
  // middle right.
  int i = int(a);
  return {float(i % 3) * 0.5f, float(i / 3) * 0.5f};  // x: 0 left .. 1 right; y: 0 top .. 1 bottom
}
}  // namespace

// The returned list is a member refilled on every call, so a reference to it only holds until the
// next call on the same group.
const std::vector<RectTransform*>& LayoutGroup::layoutChildren() const {
  children_.clear();
  for (SceneObject* c : object().children())
    if (c->activeSelf() && !c->destroying())
      if (auto* rt = c->getComponent<RectTransform>()) children_.push_back(rt);
  return children_;
}

Vec2 LayoutGroup::childSize(RectTransform& child) {
  Vec2 s = child.rect().size();
  // Uses the size a nested group is going to take, so the result does not depend on whether that
  // group has been arranged yet. Axes without fitting keep the current rectangle.
  if (auto* g = child.object().getComponent<LayoutGroup>(); g && g->enabled()) {
    Vec2 need = g->preferredSize();
    if (g->fitWidth) s.x = need.x;
    if (g->fitHeight) s.y = need.y;
  }
  return s;
}

void LayoutGroup::put(RectTransform& child, float x, float y, Vec2 size, const RectTransform& parent) {
  Rect pr = parent.rect();
  // With both anchors on one point, sizeDelta is the size itself and no longer depends on the
  // parent's size.
  child.anchorMin = child.anchorMax = Vec2(0, 1);
  child.sizeDelta = size;
  // Anchor point is the parent's top-left corner; the pivot keeps its place in the child.
  Vec2 topLeft(pr.x, pr.y + pr.height);
  // A 100x40 child with a centred pivot placed at (0, 0) has its pivot at (50, -20); with the
  // parent's corner at (-200, 100), anchoredPosition is (250, -120).
  Vec2 pivotAt(x + child.pivot.x * size.x, y - (1 - child.pivot.y) * size.y);
  child.anchoredPosition = pivotAt - topLeft;
}

Vec2 LayoutGroup::alignOffset(Vec2 room, Vec2 block) const {
  Vec2 f = alignmentFactor(childAlignment);
  // Content larger than the room gets offset 0, so it overflows to the right and bottom whatever
  // the alignment.
  return glm::max(Vec2(0), room - block) * f;
}

void LayoutGroup::arrange() {
  auto* self = object().getComponent<RectTransform>();
  if (!self) return;
  if (fitWidth || fitHeight) {
    Vec2 need = preferredSize();
    Vec2 size = self->rect().size();
    if (fitWidth) size.x = need.x;
    if (fitHeight) size.y = need.y;
    self->setSizeWithCurrentAnchors(size);
  }
  // Read again after the resize, because the fitted size may have moved the edges.
  Rect r = self->rect();
  float left = r.x + padding.x, top = r.y + r.height - padding.z;
  place(left, top, std::max(0.0f, r.width - padding.x - padding.y), std::max(0.0f, r.height - padding.z - padding.w));
}

// --- rows and columns ------------------------------------------------------

Vec2 HorizontalLayoutGroup::preferredSize() const {
  float w = 0, h = 0;
  const auto& kids = layoutChildren();
  for (auto* c : kids) {
    Vec2 s = childSize(*c);
    w += s.x;
    h = std::max(h, s.y);
  }
  if (!kids.empty()) w += spacing * float(kids.size() - 1);
  return {w + padding.x + padding.y, h + padding.z + padding.w};
}

void HorizontalLayoutGroup::place(float left, float top, float width, float height) {
  auto* self = object().getComponent<RectTransform>();
  // width and height already exclude the padding, so it is taken off here too before the two are
  // compared.
  Vec2 need = preferredSize() - Vec2(padding.x + padding.y, padding.z + padding.w);
  Vec2 off = alignOffset({width, height}, {need.x, childForceExpandHeight ? height : need.y});
  float x = left + off.x;
  Vec2 f = alignmentFactor(childAlignment);
  for (auto* c : layoutChildren()) {
    Vec2 s = childSize(*c);
    if (childForceExpandHeight) s.y = height;
    // Each child is aligned by its own height: 40 in a row of 100 with factor 0.5 starts 30 below
    // the top.
    float y = top - std::max(0.0f, height - s.y) * f.y;
    put(*c, x, y, s, *self);
    x += s.x + spacing;
  }
}

Vec2 VerticalLayoutGroup::preferredSize() const {
  float w = 0, h = 0;
  const auto& kids = layoutChildren();
  for (auto* c : kids) {
    Vec2 s = childSize(*c);
    h += s.y;
    w = std::max(w, s.x);
  }
  if (!kids.empty()) h += spacing * float(kids.size() - 1);
  return {w + padding.x + padding.y, h + padding.z + padding.w};
}

void VerticalLayoutGroup::place(float left, float top, float width, float height) {
  auto* self = object().getComponent<RectTransform>();
  Vec2 need = preferredSize() - Vec2(padding.x + padding.y, padding.z + padding.w);
  Vec2 off = alignOffset({width, height}, {childForceExpandWidth ? width : need.x, need.y});
  float y = top - off.y;
  Vec2 f = alignmentFactor(childAlignment);
  for (auto* c : layoutChildren()) {
    Vec2 s = childSize(*c);
    // Set before x is computed, so a stretched child has no spare width and starts at the left
    // edge.
    if (childForceExpandWidth) s.x = width;
    float x = left + std::max(0.0f, width - s.x) * f.x;
    put(*c, x, y, s, *self);
    y -= s.y + spacing;
  }
}

// --- grid --------------------------------------------------------------------

int GridLayoutGroup::columns() const {
  if (constraintCount > 0) return constraintCount;
  auto* self = object().getComponent<RectTransform>();
  float inner = self ? self->rect().width - padding.x - padding.y : 0;
  if (cellSize.x + spacing.x <= 0) return 1;
  // One spacing is added because n columns have only n - 1 gaps: 320 wide with cells of 100 and
  // spacing 10 gives 330 / 110 = 3, where 320 / 110 would give 2.
  return std::max(1, int(std::floor((inner + spacing.x) / (cellSize.x + spacing.x))));
}

Vec2 GridLayoutGroup::preferredSize() const {
  int n = int(layoutChildren().size());
  // Columns beyond the child count take no width, and the lower bound of 1 keeps the division
  // below valid. Seven children in 3 columns need (7 + 2) / 3 = 3 rows.
  int cols = std::max(1, std::min(columns(), std::max(n, 1)));
  int rows = n == 0 ? 0 : (n + cols - 1) / cols;
  float w = float(cols) * cellSize.x + float(std::max(0, cols - 1)) * spacing.x;
  float h = float(rows) * cellSize.y + float(std::max(0, rows - 1)) * spacing.y;
  if (n == 0) w = 0;
  return {w + padding.x + padding.y, h + padding.z + padding.w};
}

void GridLayoutGroup::place(float left, float top, float width, float height) {
  auto* self = object().getComponent<RectTransform>();
  Vec2 need = preferredSize() - Vec2(padding.x + padding.y, padding.z + padding.w);
  Vec2 off = alignOffset({width, height}, need);
  int cols = columns();
  int i = 0;
  for (auto* c : layoutChildren()) {
    // Fills each row from the left before starting the next one down.
    int col = i % cols, row = i / cols;
    float x = left + off.x + float(col) * (cellSize.x + spacing.x);
    float y = top - off.y - float(row) * (cellSize.y + spacing.y);
    put(*c, x, y, cellSize, *self);
    ++i;
  }
}

}  // namespace mp

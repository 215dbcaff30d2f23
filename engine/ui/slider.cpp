/*
 * Keeps a value inside its range and mirrors it in the anchors of the fill and handle. Pointer
 * input becomes a fraction of an area's length, then a value, and joins calls from code in set(),
 * which clamps, stores, updates the visuals and notifies, in that order.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"

namespace mp {

namespace {
bool reversed(SliderDirection d) { return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom; }
int axisOf(SliderDirection d) { return d == SliderDirection::LeftToRight || d == SliderDirection::RightToLeft ? 0 : 1; }
}  // namespace

float Slider::clampValue(float v) const {
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  // std::clamp would let NaN through, as its comparisons are all false.
  if (std::isnan(v)) v = lo;
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

void Slider::set(float v, bool notify) {
  float c = clampValue(v);
  if (c == value) {
    // Still needed when the value is unchanged: setMinValue and setMaxValue come through here, and
    // a new range moves the fill and handle.
    updateVisuals();
    return;
  }
  value = c;
  updateVisuals();
  if (notify) onValueChanged.invoke(value);
}

void Slider::setValue(float v) { set(v, true); }
void Slider::setValueWithoutNotify(float v) { set(v, false); }

float Slider::normalizedValue() const {
  if (maxValue == minValue) return 0;
  // Also works for an inverted range: from 10 to 0, a value of 2.5 gives -7.5 / -10 = 0.75.
  return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::setNormalizedValue(float t) { setValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f)); }

void Slider::setMinValue(float v) {
  minValue = v;
  setValue(value);
}
void Slider::setMaxValue(float v) {
  maxValue = v;
  setValue(value);
}

void Slider::awake() {
  Selectable::awake();
  // Assigned directly, so loading raises no onValueChanged.
  value = clampValue(value);  // content may hold a value outside the range
  updateVisuals();
}

void Slider::updateVisuals() {
  float t = normalizedValue();
  int ax = axisOf(direction);
  bool rev = reversed(direction);
  if (RectTransform* f = fillRect.get()) {
    Vec2 mn(0), mx(1);
    // At t = 0.3 a reversed fill spans anchors 0.7 to 1, a normal one 0 to 0.3.
    if (rev) mn[ax] = 1 - t;
    else mx[ax] = t;
    f->anchorMin = mn;
    f->anchorMax = mx;
  }
  if (RectTransform* h = handleRect.get()) {
    Vec2 mn(0), mx(1);
    // Equal anchors pin the handle to a point on this axis, so its length there comes from
    // sizeDelta alone.
    mn[ax] = mx[ax] = rev ? 1 - t : t;
    h->anchorMin = mn;
    h->anchorMax = mx;
  }
}

void Slider::valueFromPointer(Vec2 screen) {
  // The area the handle or fill moves in; the slider itself without them.
  RectTransform* area = nullptr;
  // Uses the parent because the handle itself moves with the value and would give a shifting
  // reference.
  if (RectTransform* h = handleRect.get(); h && h->object().parent()) area = h->object().parent()->getComponent<RectTransform>();
  if (!area)
    if (RectTransform* f = fillRect.get(); f && f->object().parent()) area = f->object().parent()->getComponent<RectTransform>();
  if (!area) area = object().getComponent<RectTransform>();
  if (!area) return;
  Rect r = area->rect();
  Vec2 local = area->screenToLocal(screen);
  int ax = axisOf(direction);
  float span = r.size()[ax];
  if (span <= 0) return;
  // In an area from -100 to 100, a local position of 50 gives 150 / 200 = 0.75, or 0.25 when
  // reversed.
  float t = std::clamp((local[ax] - r.min()[ax]) / span, 0.0f, 1.0f);
  setNormalizedValue(reversed(direction) ? 1 - t : t);
}

void Slider::onPointerDown(const PointerEventData& e) {
  Selectable::onPointerDown(e);
  if (isInteractable()) valueFromPointer(e.position);
}

void Slider::onDrag(const PointerEventData& e) {
  if (isInteractable()) valueFromPointer(e.position);
}

}  // namespace mp

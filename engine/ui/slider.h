#pragma once
// A slider: a value between minValue and maxValue (whole numbers optional),
// set by pointer down and drag along its rectangle (or its handle's or fill's
// parent area) or from code. Every change invokes onValueChanged; values are
// clamped (and rounded with wholeNumbers) before they are stored. Its fill and
// handle elements are anchored to the value.

#include "engine/core/event.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace mp {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable {
 public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  float value = 0;
  SliderDirection direction = SliderDirection::LeftToRight;
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  Event<float> onValueChanged;

  void setValue(float v);
  void setValueWithoutNotify(float v);
  /// Position of the value in the range, 0..1 (0 when the range is empty).
  float normalizedValue() const;
  void setNormalizedValue(float t);
  /// Changes the range; the value is clamped into it (notifying when it moves).
  void setMinValue(float v);
  void setMaxValue(float v);
  /// `v` clamped to the range and rounded when wholeNumbers.
  float clampValue(float v) const;

  void awake() override;
  bool handlesPointer(PointerEventKind k) const override {
    return k == PointerEventKind::Drag || k == PointerEventKind::BeginDrag || Selectable::handlesPointer(k);
  }
  bool useDragThreshold() const override { return false; }
  void onPointerDown(const PointerEventData& e) override;
  void onDrag(const PointerEventData& e) override;

 private:
  void set(float v, bool notify);
  void updateVisuals();
  void valueFromPointer(Vec2 screen);
};

}  // namespace mp

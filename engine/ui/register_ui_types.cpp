/*
 * Describes the UI components to the global type registry: enum names with their numbers first,
 * then each component's fields, limits, events and operations under string names, and last the
 * font loader. Derived widgets name their registered base, so shared fields are listed once, on
 * Graphic, LayoutGroup or Selectable. State that is computed while running is left out.
 */
#include "engine/ui/register_ui_types.h"

#include "engine/core/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/font.h"
#include "engine/ui/hold_button.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/portrait_placement.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"

namespace mp {

// Content refers to these strings, not to the C++ members. A member can be renamed freely, but
// changing its string breaks content that uses the old one.
void registerUiTypes() {
  auto& r = TypeRegistry::global();
  // The numbers are written by hand and must equal the enumerators' values; the compiler does not
  // notice when an enum is reordered and its table is not.
  r.addEnum<CanvasScaleMode>("CanvasScaleMode", {{"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1}});
  r.addEnum<ScreenMatchMode>("ScreenMatchMode", {{"MatchWidthOrHeight", 0}, {"Expand", 1}, {"Shrink", 2}});
  r.addEnum<ImageType>("ImageType", {{"Simple", 0}, {"Filled", 1}});
  r.addEnum<FillMethod>("FillMethod", {{"Horizontal", 0}, {"Vertical", 1}});
  // Numbered row by row from the top, three to a row, matching the declaration order: MiddleRight
  // is 1 * 3 + 2 = 5.
  r.addEnum<TextAnchor>("TextAnchor", {{"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2}, {"MiddleLeft", 3},
                                       {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7},
                                       {"LowerRight", 8}});
  r.addEnum<HorizontalWrapMode>("HorizontalWrapMode", {{"Wrap", 0}, {"Overflow", 1}});
  r.addEnum<VerticalWrapMode>("VerticalWrapMode", {{"Truncate", 0}, {"Overflow", 1}});
  r.addEnum<SliderDirection>("SliderDirection",
                             {{"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3}});
  // Elastic keeps its own name and number although ScrollRect treats it like Clamped, so content
  // can still tell them apart.
  r.addEnum<ScrollMovement>("ScrollMovement", {{"Unrestricted", 0}, {"Elastic", 1}, {"Clamped", 2}});

  // spanScale is deliberately absent: it follows from an active PortraitPlacement, and a stored
  // copy could disagree with it.
  r.add<RectTransform>("RectTransform")
      .single()
      .field("anchorMin", &RectTransform::anchorMin)
      .field("anchorMax", &RectTransform::anchorMax)
      .field("pivot", &RectTransform::pivot)
      .field("anchoredPosition", &RectTransform::anchoredPosition)
      .field("sizeDelta", &RectTransform::sizeDelta);

  // A limit such as above(0) belongs to the field named just before it, so a field inserted
  // between the two would take the limit over. Scale must stay above zero because spanScale is its
  // reciprocal: a scale of 2 gives 0.5.
  r.add<PortraitPlacement>("PortraitPlacement")
      .single()
      .field("anchorMin", &PortraitPlacement::anchorMin)
      .field("anchorMax", &PortraitPlacement::anchorMax)
      .field("pivot", &PortraitPlacement::pivot)
      .field("anchoredPosition", &PortraitPlacement::anchoredPosition)
      .field("sizeDelta", &PortraitPlacement::sizeDelta)
      .field("scale", &PortraitPlacement::scale).above(0)
      .field("gridColumns", &PortraitPlacement::gridColumns)
      .field("keepRect", &PortraitPlacement::keepRect);

  r.add<Canvas>("Canvas")
      .single()
      .field("sortingOrder", &Canvas::sortingOrder)
      .field("overrideSorting", &Canvas::overrideSorting)
      .field("scaleMode", &Canvas::scaleMode)
      .field("referenceResolution", &Canvas::referenceResolution).above(0)
      .field("screenMatchMode", &Canvas::screenMatchMode)
      .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight).range(0, 1)
      .field("constantScaleFactor", &Canvas::constantScaleFactor).above(0);

  // Image, RawImage and Text below name Graphic as their base and therefore do not repeat color
  // and raycastTarget.
  r.add<Graphic>("Graphic").field("color", &Graphic::color).field("raycastTarget", &Graphic::raycastTarget);
  r.add<Image, Graphic>("Image")
      .field("sprite", &Image::sprite)
      .field("imageType", &Image::type)  // "type" names the component in content
      .field("fillMethod", &Image::fillMethod)
      .field("fillOrigin", &Image::fillOrigin)
      .field("fillAmount", &Image::fillAmount).range(0, 1)
      .field("preserveAspect", &Image::preserveAspect);
  // uvRect has no limits here, so values outside 0 to 1 are accepted by the registration.
  r.add<RawImage, Graphic>("RawImage").field("texture", &RawImage::texture).field("uvRect", &RawImage::uvRect);
  r.add<Text, Graphic>("Text")
      .field("text", &Text::text)
      .field("fontSize", &Text::fontSize).atLeast(0)
      .field("alignment", &Text::alignment)
      .field("horizontalOverflow", &Text::horizontalOverflow)
      .field("verticalOverflow", &Text::verticalOverflow)
      .field("lineSpacing", &Text::lineSpacing)
      .field("font", &Text::font);
  // Has no fields because the class is empty: its presence on an object is the whole setting. It
  // still needs an entry to be known by name.
  r.add<RectMask2D>("RectMask2D");
  // RectTransform::applyLayout() looks components up by this base type and calls arrange(), so the
  // three groups below need no separate handling there.
  r.add<LayoutGroup>("LayoutGroup")
      .field("padding", &LayoutGroup::padding)
      .field("childAlignment", &LayoutGroup::childAlignment)
      .field("fitWidth", &LayoutGroup::fitWidth)
      .field("fitHeight", &LayoutGroup::fitHeight);
  // Spacing is a member of each concrete group rather than of LayoutGroup, so each group registers
  // its own.
  r.add<HorizontalLayoutGroup, LayoutGroup>("HorizontalLayoutGroup")
      .field("spacing", &HorizontalLayoutGroup::spacing)
      .field("childForceExpandHeight", &HorizontalLayoutGroup::childForceExpandHeight);
  r.add<VerticalLayoutGroup, LayoutGroup>("VerticalLayoutGroup")
      .field("spacing", &VerticalLayoutGroup::spacing)
      .field("childForceExpandWidth", &VerticalLayoutGroup::childForceExpandWidth);
  r.add<GridLayoutGroup, LayoutGroup>("GridLayoutGroup")
      .field("cellSize", &GridLayoutGroup::cellSize)
      .field("spacing", &GridLayoutGroup::spacing)
      .field("constraintCount", &GridLayoutGroup::constraintCount);

  // Only the configured look is listed. The mask of pointers now holding the widget is private
  // running state and stays out.
  r.add<Selectable>("Selectable")
      .field("interactable", &Selectable::interactable)
      .field("targetGraphic", &Selectable::targetGraphic)
      .field("normalColor", &Selectable::normalColor)
      .field("pressedColor", &Selectable::pressedColor)
      .field("disabledColor", &Selectable::disabledColor);
  r.add<Button, Selectable>("Button").field("onClick", &Button::onClick).op("Press", &Button::press);
  // The two operations are the halves of one press, where Button has a single Press; whoever
  // invokes PressDown by name has ReleaseUp to end it.
  r.add<HoldButton, Selectable>("HoldButton")
      .field("onPress", &HoldButton::onPress)
      .field("whileHeld", &HoldButton::whileHeld)
      .field("onRelease", &HoldButton::onRelease)
      .op("PressDown", &HoldButton::pressDown)
      .op("ReleaseUp", &HoldButton::releaseUp);
  // The isOn field is the bare member, so writing it runs no code of the toggle. SetIsOn goes
  // through setIsOn(), the path that reports a change through onValueChanged.
  r.add<Toggle, Selectable>("Toggle")
      .field("isOn", &Toggle::isOn)
      .field("graphic", &Toggle::graphic)
      .field("onValueChanged", &Toggle::onValueChanged)
      .op("SetIsOn", &Toggle::setIsOn);
  // No fixed range can be given for value, since its bounds are the instance's own minValue and
  // maxValue. Clamping and rounding belong to setValue(), reached by name as SetValue; a plain
  // write to the field skips both.
  r.add<Slider, Selectable>("Slider")
      .field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("wholeNumbers", &Slider::wholeNumbers)
      .field("value", &Slider::value)
      .field("direction", &Slider::direction)
      .field("fillRect", &Slider::fillRect)
      .field("handleRect", &Slider::handleRect)
      .field("onValueChanged", &Slider::onValueChanged)
      .op("SetValue", &Slider::setValue);
  // The normalized position is not a field: it is worked out from the content and viewport bounds,
  // so content places the panel through its RectTransform instead.
  r.add<ScrollRect>("ScrollRect")
      .field("content", &ScrollRect::content)
      .field("viewport", &ScrollRect::viewport)
      .field("horizontal", &ScrollRect::horizontal)
      .field("vertical", &ScrollRect::vertical)
      .field("movementType", &ScrollRect::movementType)
      .field("onValueChanged", &ScrollRect::onValueChanged);
  r.add<EventTrigger>("EventTrigger")
      .field("pointerDown", &EventTrigger::pointerDown)
      .field("pointerUp", &EventTrigger::pointerUp)
      .field("pointerClick", &EventTrigger::pointerClick)
      .field("beginDrag", &EventTrigger::beginDrag)
      .field("drag", &EventTrigger::drag)
      .field("endDrag", &EventTrigger::endDrag);

  // Lets Assets produce a Font from a path, as Text's font field needs. The lambda captures
  // nothing, so it stays valid after this function returns.
  Assets::registerLoader<Font>([](const std::string& p) { return Font::load(p); });
}

}  // namespace mp

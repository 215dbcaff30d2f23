/*
 * Switches the "chosen" child of buttons on and off and flashes short notes on a panel. The
 * control type is held in the static ControllerSettings, and the marks are drawn from that value,
 * so it has to be written before the buttons are marked.
 */
#include "game/bus/play/ui_marks.h"

#include "engine/core/scene_object.h"
#include "engine/ui/text.h"

namespace game {

void markChosen(mp::SceneObject* button, bool chosen) {
  if (!button) return;
  if (mp::SceneObject* mark = button->find("chosen")) mark->setActive(chosen);
}

void markChosen(const std::vector<mp::Ref<mp::SceneObject>>& buttons, int chosen) {
  for (size_t i = 0; i < buttons.size(); ++i) markChosen(buttons[i].get(), int(i) == chosen);
}

void chooseMobileControl(mp::buscar::MobileControllerType type, const std::vector<mp::Ref<mp::SceneObject>>& buttons) {
  mp::buscar::ControllerSettings::mobileControllerType = type;
  markMobileControl(buttons);
}

// The enum's numeric value serves as the index into `buttons`, so both must keep the same order: a
// type with value 2 marks the third button.
void markMobileControl(const std::vector<mp::Ref<mp::SceneObject>>& buttons) {
  markChosen(buttons, int(mp::buscar::ControllerSettings::mobileControllerType));
}

bool markedChosen(const mp::SceneObject* button) {
  const mp::SceneObject* mark = button ? button->find("chosen") : nullptr;
  return mark && mark->activeSelf();
}

namespace {
mp::Text* labelOf(mp::SceneObject& panel) {
  if (auto* t = panel.getComponent<mp::Text>()) return t;
  mp::SceneObject* child = panel.find("Text");
  return child ? child->getComponent<mp::Text>() : nullptr;
}
}  // namespace

void flashMessage(mp::Behaviour& owner, const mp::Ref<mp::SceneObject>& panel, const std::string& text) {
  mp::SceneObject* p = panel.get();
  mp::Text* t = p ? labelOf(*p) : nullptr;
  if (!t) return;
  t->setText(text);
  p->setActive(true);
  mp::Ref<mp::SceneObject> ref = panel;
  // The hide of an older message leaves a newer one alone.
  owner.invoke(
      [ref, text] {
        // Panel and label are looked up again because either may be gone by now. With "A" flashed
        // at 0 s and "B" at 1 s, the call at 2.5 s finds "B" and leaves it; the call at 3.5 s
        // hides it.
        mp::SceneObject* o = ref.get();
        mp::Text* l = o ? labelOf(*o) : nullptr;
        if (l && l->text == text) o->setActive(false);
      },
      kMessageSeconds);
}

}  // namespace game

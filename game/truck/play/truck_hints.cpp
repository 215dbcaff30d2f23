/*
 * Feeds a first-level hint sequence with the truck's speed and the level's state, and shows its
 * current text in a box. The sequence exists only if start finds level 0 with its hints unseen;
 * without it update does nothing and the box stays hidden. Otherwise each update moves the
 * sequence on first and then lets showHint refresh the box.
 */
#include "game/truck/play/truck_hints.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/text.h"
#include "game/shared/play/pref_keys.h"
#include "game/truck/play/item_manager.h"

namespace game {

using mp::Prefs;
using Type = mp::buscar::MobileControllerType;

void TruckHints::registerType() { mp::TypeRegistry::global().add<TruckHints>("TruckHints").field("hint", &TruckHints::hint); }

void TruckHints::start() {
  const bool first = Prefs::getInt(keys::kLevelId, 0) == 0;
  if (first && !keys::isYes(Prefs::getInt(keys::hintsSeen(keys::kHintsTruck), 0))) hints_.emplace(FirstLevelHints::Goal::Finish, "SPACE");
  if (mp::SceneObject* h = hint.get()) h->setActive(bool(hints_));
  showHint();
}

void TruckHints::update() {
  if (!hints_ || hints_->step() == FirstLevelHints::Step::Done) return;
  const auto* items = engine().findObjectOfType<ItemManager>();
  // The level's end is tested before the truck's speed, so a truck still rolling afterwards no
  // longer feeds the sequence.
  if (items && items->state != LevelState::Running) {
    hints_->finish();
    if (items->state == LevelState::Finished) Prefs::setInt(keys::hintsSeen(keys::kHintsTruck), keys::kYes);
  } else if (mp::SceneObject* truck = engine().findWithTag("Player")) {
    // The length of the velocity has no direction, so reversing counts like driving forwards.
    if (auto* rb = truck->getComponent<mp::Rigidbody>()) hints_->observe(glm::length(rb->velocity()));
  }
  showHint();
}

void TruckHints::showHint() {
  if (!hints_) return;
  const bool keyboard = !Prefs::hasKey(keys::kControll);
  const int set = Prefs::getInt(keys::kControll, 0);
  const Type type = set == 1 ? Type::SteeringWheel : set == 2 ? Type::Gyro : Type::TouchScreen;
  std::string text = hints_->text(type, keyboard);
  // The box is touched only when the words change, which includes a new control setting.
  if (text == shown_) return;
  shown_ = text;
  mp::SceneObject* box = hint.get();
  if (!box) return;
  // Without a child named "Text" the box itself is expected to carry the label.
  mp::SceneObject* label = box->find("Text");
  if (auto* t = (label ? label : box)->getComponent<mp::Text>()) t->setText(text);
  // An empty text hides the box.
  box->setActive(!text.empty());
}

}  // namespace game

/*
 * Turns collider entries into score, fuel, level state or drive changes. The finish, item and
 * award volumes work on the scene's ItemManager, found at start, and do without it if there is
 * none; the swamp acts on the vehicle alone. The finish and the items use a flag against repeated
 * entries, and each starts a routine for what happens some seconds later.
 */
#include "game/truck/play/truck_triggers.h"

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/text.h"
#include "game/shared/play/pref_keys.h"
#include "game/truck/play/item_manager.h"
#include "kits/drive/vehicle_control.h"

namespace game {

using namespace mp;

namespace {

constexpr const char* kPlayerTag = "Player";
constexpr const char* kItemTag = "Item";

// Keeps a manager already set in the field and searches the scene only when it is empty. The field
// is passed by reference, so the result stays there for later entries.
ItemManager* findManager(Engine& e, Ref<ItemManager>& field) {
  if (!field) field = e.findObjectOfType<ItemManager>();
  return field.get();
}

// Searches upwards from the collider's object, as the drive may sit higher in the truck than the
// collider that entered.
VehicleControl* driveOf(Collider& c) { return c.object().getComponentInParent<VehicleControl>(); }

}  // namespace

// --- finish ----------------------------------------------------------------

void FinishTrigger::registerType() {
  TypeRegistry::global()
      .add<FinishTrigger>("FinishTrigger")
      .field("FinishMenu", &FinishTrigger::FinishMenu)
      .field("AwardedScore", &FinishTrigger::AwardedScore)
      .runtime("Entered", &FinishTrigger::Entered)
      .field("manager", &FinishTrigger::manager);
}

void FinishTrigger::start() { findManager(engine(), manager); }

void FinishTrigger::onTriggerEnter(Collider& other) {
  if (Entered) return;
  if (!other.object().compareTag(kPlayerTag) && !other.object().compareTag(kItemTag)) return;
  ItemManager* m = manager.get();
  // A truck that rolls over the line after its fuel ran out has already lost.
  if (m && m->outOfFuel()) return;
  if (SceneObject* panel = FinishMenu.get()) panel->setActive(true);
  if (m) {
    // Through AddScore, so the HUD's counter shows the total that is stored.
    m->AddScore(AwardedScore);
    // Stored at once instead of waiting for the score keeper's next periodic save.
    Prefs::setInt(keys::kTruckCoins, m->TotalScore);
    // Ends the fuel drain, so the tank cannot run out while the finish panel is up.
    m->markFinished();
  }
  Entered = true;
  startRoutine(Finish());
}

Routine FinishTrigger::Finish() {
  if (ItemManager* m = manager.get()) {
    // Must come before ReadBestTime, which reads the stored time back; a new record then shows as
    // the best at once.
    m->SaveBestTime();
    m->AwardStars();
    if (Text* t = m->bestTime.get()) t->text = m->ReadBestTime();
    if (Text* t = m->currentTime.get()) t->text = m->ReadCurrentTIme();
  }
  co_await WaitSeconds(kFreezeDelay);
  if (SceneObject* truck = engine().findWithTag(kPlayerTag)) {
    if (auto* drive = truck->getComponent<VehicleControl>()) drive->setControlEnabled(false);
    // Switching the control off only stops the driving; a kinematic body also no longer moves
    // under forces, so the truck stands still even on a slope.
    if (auto* body = truck->getComponent<Rigidbody>()) body->setKinematic(true);
  }
}

// --- items and refuelling --------------------------------------------------

void ItemTrigger::registerType() {
  TypeRegistry::global().add<ItemTrigger>("ItemTrigger").field("manager", &ItemTrigger::manager);
}

void ItemTrigger::start() { findManager(engine(), manager); }

void ItemTrigger::onTriggerEnter(Collider& other) {
  ItemManager* m = manager.get();
  if (other.object().compareTag(kItemTag)) {
    Item* item = other.object().getComponent<Item>();
    // The flag keeps an item that bounces in and out from scoring on each entry. It lies on the
    // item, so it holds across several volumes too.
    if (item && !item->taken) {
      item->taken = true;
      if (m) m->AddScore(item->score);
      item->startRoutine(item->ReScore());
    }
  }
  if (other.object().compareTag(kPlayerTag) && m) {
    // One above the usual 100, so the next drain step brings it to 100 and the gauge shows a full
    // tank. The gauge is not written here; FuelValue does that on its next step.
    m->TotalFuel = 101;
    if (AudioSource* a = m->Alarm.get()) a->play();
  }
}

void Item::registerType() {
  TypeRegistry::global()
      .add<Item>("Item")
      .runtime("taken", &Item::taken)
      .field("score", &Item::score);
}

Routine Item::ReScore() {
  co_await WaitSeconds(kRecountDelay);
  // Only allows a new count; the item scores again when it next enters a volume.
  taken = false;
}

// --- awards -----------------------------------------------------------------

void AwardTrigger::registerType() {
  // The numbers must match the values of AwardItem.
  TypeRegistry::global().addEnum<AwardItem>("AwardItem", {{"CoinAward", 0}, {"FualAward", 1}});
  TypeRegistry::global()
      .add<AwardTrigger>("AwardTrigger")
      .field("itemType", &AwardTrigger::itemType)
      .runtime("manager", &AwardTrigger::manager)
      .field("awardScore", &AwardTrigger::awardScore)
      .field("playAudio", &AwardTrigger::playAudio)
      .field("awardAudioSource", &AwardTrigger::awardAudioSource);
}

void AwardTrigger::start() { manager = engine().findObjectOfType<ItemManager>(); }

void AwardTrigger::onTriggerEnter(Collider& other) {
  // An object marked for destruction can still receive an entry, for example from a second
  // collider of the truck; the test keeps the award from being given twice.
  if (!other.object().compareTag(kPlayerTag) || object().destroying()) return;
  if (ItemManager* m = manager.get()) {
    if (itemType == AwardItem::CoinAward) m->AddScore(awardScore);
    else m->TotalFuel = 100;
  }
  if (playAudio)
    if (AudioSource* a = awardAudioSource.get()) a->play();
  engine().destroy(&object());
}

// --- swamp ------------------------------------------------------------------

void SwampTrigger::registerType() {
  TypeRegistry::global()
      .add<SwampTrigger>("SwampTrigger")
      .field("brakeMultiplier", &SwampTrigger::brakeMultiplier)
      .field("brakePower", &SwampTrigger::brakePower);
}

void SwampTrigger::onTriggerEnter(Collider& other) {
  if (!other.object().compareTag(kPlayerTag)) return;
  // Entry divides and exit multiplies by the same factor: 300 becomes 100 and then 300 again.
  // brakeMultiplier must therefore not be 0 and must not change while the truck is inside.
  if (VehicleControl* d = driveOf(other)) d->setEnginePower(d->enginePower() / brakeMultiplier);
}

void SwampTrigger::onTriggerStay(Collider& other) {
  if (!other.object().compareTag(kPlayerTag)) return;
  // Set again on every stay call, so the brake returns if other code changes it while the truck is
  // in the mud.
  if (VehicleControl* d = driveOf(other)) d->setBrakingPower(brakePower);
}

void SwampTrigger::onTriggerExit(Collider& other) {
  if (!other.object().compareTag(kPlayerTag)) return;
  if (VehicleControl* d = driveOf(other)) {
    d->setEnginePower(d->enginePower() * brakeMultiplier);
    // The brake is released completely, not put back to the value it had before the mud.
    d->setBrakingPower(0);
  }
}

}  // namespace game

/*
 * Ties the settings widgets to the stored preferences. start() fills the widgets from the store,
 * and the handlers write single values back when the player changes something. Switches are saved
 * by a routine at the end of the frame, the other values at once. Quality also goes to the engine,
 * and its label is read back from there.
 */
#include "game/shared/settings/settings.h"

#include "engine/core/registry.h"
#include "engine/prefs/prefs.h"
#include "engine/render/quality_settings.h"
#include "game/shared/play/first_level_hints.h"
#include "game/shared/play/pref_keys.h"

namespace game {

using mp::Prefs;

namespace {
// The stored form of a switch. A value other than kOn reads as off, and the frame-rate overlays
// and the settings loader compare with the same 3, so the numbers must change together.
constexpr int kOn = 3;
constexpr int kOff = 0;
/// A resolution of 0 means the player never chose one.
constexpr int kDefaultResolution = 720;

void setToggle(const mp::Ref<mp::Toggle>& t, const char* key) {
  if (auto* toggle = t.get()) toggle->setIsOn(Prefs::getInt(key) == kOn);
}
// A null label, as for an id without a name, leaves the old text standing.
void setLabel(const mp::Ref<mp::Text>& t, const char* label) {
  if (auto* text = t.get(); text && label) text->setText(label);
}
}  // namespace

void Settings::registerType() {
  mp::TypeRegistry::global()
      .add<Settings>("Settings")
      .field("AmbientSound", &Settings::AmbientSound)
      .field("ShowFPS", &Settings::ShowFPS)
      .field("Bloom", &Settings::Bloom)
      .field("amplifyColor", &Settings::amplifyColor)
      .field("fog", &Settings::fog)
      .field("resolutionState", &Settings::resolutionState)
      .field("qualityState", &Settings::qualityState)
      .field("viewDistance", &Settings::viewDistance)
      .op("SetQualityLevel", &Settings::SetQualityLevel)
      .op("SetResolution", &Settings::SetResolution)
      .op("SaveViewDistance", &Settings::SaveViewDistance)
      .op("Set_AmbientSound", &Settings::Set_AmbientSound)
      .op("SetFPS", &Settings::SetFPS)
      .op("ShowHintsAgain", &Settings::ShowHintsAgain)
      .op("SetBloom", &Settings::SetBloom)
      .op("SetAmplifyColor", &Settings::SetAmplifyColor)
      .op("SetFog", &Settings::SetFog);
}

const char* Settings::qualityLabel(int id) {
  switch (id) {
    case 0: return "Fastest";
    case 3: return "Good";
    case 5: return "Fantastic";
    default: return nullptr;
  }
}

const char* Settings::resolutionLabel(int id) {
  switch (id) {
    case 506: return "506";
    case 720: return "720P";
    case 1080: return "1080P";
    default: return nullptr;
  }
}

void Settings::start() {
  setToggle(AmbientSound, keys::kAmbientSound);
  setToggle(fog, keys::kFog);
  setToggle(ShowFPS, keys::kShowFps);
  setToggle(Bloom, keys::kBloom);
  setToggle(amplifyColor, keys::kAmplifyColor);
  if (auto* s = viewDistance.get()) s->setValue(Prefs::getFloat(keys::kViewDistance));
  // The label names the level being drawn, not the stored id: on a fresh
  // store (or one holding a level the engine refused) they differ.
  setLabel(qualityState, mp::QualitySettings::current().name);
  // The default is written back, so later readers of the key find 720 instead of 0, and the label
  // reads "720P".
  int resolution = Prefs::getInt(keys::kResolution);
  if (resolution == 0) {
    resolution = kDefaultResolution;
    Prefs::setInt(keys::kResolution, resolution);
  }
  setLabel(resolutionState, resolutionLabel(resolution));
}

// The id is stored even if the engine refuses it; the label then keeps naming the level in use.
void Settings::SetQualityLevel(int id) {
  Prefs::setInt(keys::kQuality, id);
  mp::QualitySettings::setQualityLevel(id, false);
  setLabel(qualityState, mp::QualitySettings::current().name);
}

// The key is checked first because a missing number reads as 0, which would pick level 0 on a
// fresh store.
void Settings::applyStoredQuality() {
  if (Prefs::hasKey(keys::kQuality)) mp::QualitySettings::setQualityLevel(Prefs::getInt(keys::kQuality));
}

// Stores the id and changes the label, nothing more. An id outside 506, 720 and 1080 is stored
// too, but the old label stays.
void Settings::SetResolution(int id) {
  Prefs::setInt(keys::kResolution, id);
  setLabel(resolutionState, resolutionLabel(id));
}

void Settings::SaveViewDistance() {
  if (auto* s = viewDistance.get()) Prefs::setFloat(keys::kViewDistance, s->value);
}

void Settings::Set_AmbientSound() { startRoutine(AmbiantSound_Save()); }
void Settings::SetFPS() { startRoutine(ShowFPS_Save()); }
void Settings::SetBloom() { startRoutine(Bloom_Save()); }
void Settings::SetAmplifyColor() { startRoutine(AmplifyColor_Save()); }
void Settings::SetFog() { startRoutine(Fog_Save()); }

// The reference is taken by value, so the routine holds its own copy across the wait. The key is
// only a pointer and must outlive the wait, as a constant does.
mp::Routine Settings::saveToggle(mp::Ref<mp::Toggle> toggle, const char* key) {
  co_await mp::EndOfFrame{};
  // Looked up after the wait, since the toggle may be gone by then; in that case nothing is
  // stored.
  if (auto* t = toggle.get()) Prefs::setInt(key, t->isOn ? kOn : kOff);
}

// These five are plain functions that hand on the routine made by saveToggle(), each pairing a
// toggle with its key.
mp::Routine Settings::AmbiantSound_Save() { return saveToggle(AmbientSound, keys::kAmbientSound); }
mp::Routine Settings::ShowFPS_Save() { return saveToggle(ShowFPS, keys::kShowFps); }
mp::Routine Settings::Bloom_Save() { return saveToggle(Bloom, keys::kBloom); }
mp::Routine Settings::AmplifyColor_Save() { return saveToggle(amplifyColor, keys::kAmplifyColor); }
mp::Routine Settings::Fog_Save() { return saveToggle(fog, keys::kFog); }

// The call is to the free function with a small first letter, not to this method again.
void Settings::ShowHintsAgain() { showHintsAgain(); }

}  // namespace game

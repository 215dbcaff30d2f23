#pragma once
// The settings screen: quality, resolution, view distance and five on/off
// switches, each stored at once under its settings key. Only the quality level
// changes the running game; the rest is read when the next level loads.

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"

namespace game {

class Settings : public mp::Behaviour {
 public:
  mp::Ref<mp::Toggle> AmbientSound;
  mp::Ref<mp::Toggle> ShowFPS;
  mp::Ref<mp::Toggle> Bloom;
  mp::Ref<mp::Toggle> amplifyColor;
  mp::Ref<mp::Toggle> fog;
  mp::Ref<mp::Text> resolutionState;
  mp::Ref<mp::Text> qualityState;
  mp::Ref<mp::Slider> viewDistance;

  void start() override;

  void SetQualityLevel(int id);
  void SetResolution(int id);
  void SaveViewDistance();
  void Set_AmbientSound();
  void SetFPS();
  void SetBloom();
  void SetAmplifyColor();
  void SetFog();
  /// Turns the first-level hints of both games back on.
  void ShowHintsAgain();

  /// The label of a quality level or resolution id; nullptr for ids without one.
  static const char* qualityLabel(int id);
  static const char* resolutionLabel(int id);
  /// Puts the engine at the stored "Quality" when one is stored, so what the
  /// screen shows after a restart is what is drawn; out-of-range ids are refused.
  static void applyStoredQuality();
  static void registerType();

 private:
  // Each waits for the end of the frame, so several flips in one frame store
  // only the toggle's final state.
  mp::Routine AmbiantSound_Save();
  mp::Routine ShowFPS_Save();
  mp::Routine Bloom_Save();
  mp::Routine AmplifyColor_Save();
  mp::Routine Fog_Save();
  mp::Routine saveToggle(mp::Ref<mp::Toggle> toggle, const char* key);
};

}  // namespace game

// The settings screen stores each choice under its key; the level loaders
// apply them when a level starts.

#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/pref_store.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/image_effect.h"
#include "engine/render/quality_settings.h"
#include "game/run_state/run_state.h"
#include "game/shared/play/pref_keys.h"
#include "game/shared/settings/register_settings_types.h"
#include "game/shared/settings/settings.h"
#include "game/shared/settings/settings_loader.h"

#include <functional>

namespace game {
namespace {

using namespace mp;

/// Stands in for the kit's bloom: any image effect registered as "Bloom".
struct FakeBloom : ImageEffect {
  void renderImage(const ImageEffectContext&) override {}
};

// Every test gets its own in-memory store and engine, but Prefs, the run state and the quality
// level are process-wide. The fixture resets the first two around each test; a test that changes
// the quality level has to put it back itself.
class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() : store(PrefStore::openInMemory()) {
    resetRunState();
    Prefs::bind(store.get());
    // The type registry is global too, so a static initialiser registers the types once per
    // process and later fixtures skip it.
    static bool registered = [] {
      registerSettingsTypes();
      TypeRegistry::global().add<FakeBloom>("Bloom");
      return true;
    }();
    (void)registered;
  }
  ~SettingsTest() override {
    // This body runs before the members are destroyed, so Prefs lets go of the store while it
    // still exists.
    Prefs::bind(nullptr);
    resetRunState();
  }

  // Builds a switch that starts off and calls one Settings method on each change. The listener
  // drops the bool it receives, so the method has to learn the new state from the widget. The
  // starting state is set without notifying, so building a switch stores nothing.
  Toggle* toggle(const char* name, void (Settings::*op)()) {
    auto* t = engine.createObject(name)->addComponent<Toggle>();
    t->setIsOnWithoutNotify(false);
    Settings* target = screen;  // the screen being built; set before its widgets
    // The screen pointer is captured by value, so after a second openScreen() the older toggles
    // still call the screen they were built for.
    t->onValueChanged.addListener([target, op](bool) { std::invoke(op, target); });
    return t;
  }

  /// The settings screen with every widget, started by one frame.
  void openScreen(float sliderMin = 0, float sliderMax = 1000) {
    SceneObject* o = engine.createObject("Settings");
    screen = o->addComponent<Settings>();
    screen->AmbientSound = toggle("Ambient", &Settings::Set_AmbientSound);
    screen->ShowFPS = toggle("FPS", &Settings::SetFPS);
    screen->Bloom = toggle("Bloom", &Settings::SetBloom);
    screen->amplifyColor = toggle("Color", &Settings::SetAmplifyColor);
    screen->fog = toggle("Fog", &Settings::SetFog);
    screen->qualityState = engine.createObject("Quality")->addComponent<Text>();
    // The "x" marks a label nobody has written to: finding it after the frame means the screen
    // left the label alone.
    screen->qualityState.get()->setText("x");
    screen->resolutionState = engine.createObject("Resolution")->addComponent<Text>();
    screen->resolutionState.get()->setText("x");
    auto* s = engine.createObject("View")->addComponent<Slider>();
    s->minValue = sliderMin;
    s->maxValue = sliderMax;
    // The listener is attached before the first frame, so a value the screen puts on the slider
    // while starting also passes through SaveViewDistance and reaches the store.
    s->onValueChanged.addListener([this](float) { screen->SaveViewDistance(); });
    screen->viewDistance = s;
    // The widgets are assigned after the component is added, so the screen can fill them no
    // earlier than this frame. Tests therefore seed their keys before calling openScreen().
    engine.frame(1.0 / 60);
  }

  // Declared before the engine, so it is destroyed after the engine and everything the engine
  // owns.
  std::unique_ptr<PrefStore> store;
  Engine engine;
  Settings* screen = nullptr;
};

TEST_F(SettingsTest, AFreshInstallStores720AndShowsTheQualityInUseWithEverySwitchOff) {
  QualitySettings::setQualityLevel(QualitySettings::kDefaultLevel);
  Settings::applyStoredQuality();
  // The minimum of 100 makes the missing distance visible: the absent key reads as 0, the slider
  // raises it to 100, and its handler then stores 100 where there was no key.
  openScreen(100, 1000);
  EXPECT_EQ(Prefs::getInt(keys::kResolution), 720);
  EXPECT_EQ(screen->resolutionState.get()->text, "720P");
  EXPECT_EQ(QualitySettings::qualityLevel(), QualitySettings::kDefaultLevel) << "nothing stored, nothing applied";
  EXPECT_EQ(screen->qualityState.get()->text, "Simple") << "the level drawn, not the absent key's 0";
  EXPECT_FALSE(screen->AmbientSound.get()->isOn);
  EXPECT_FLOAT_EQ(screen->viewDistance.get()->value, 100) << "0 is clamped to the slider's minimum";
  EXPECT_FLOAT_EQ(Prefs::getFloat(keys::kViewDistance), 100) << "and stored again by the slider's handler";
}

TEST_F(SettingsTest, SeededKeysShowOnTheirWidgets) {
  Prefs::setInt(keys::kAmbientSound, 3);
  Prefs::setInt(keys::kAmplifyColor, 3);
  // 430 lies inside the default slider range of 0 to 1000, so it arrives unclamped.
  Prefs::setFloat(keys::kViewDistance, 430);
  Prefs::setInt(keys::kFog, 1);  // only 3 means on
  openScreen();
  EXPECT_TRUE(screen->AmbientSound.get()->isOn);
  EXPECT_TRUE(screen->amplifyColor.get()->isOn);
  EXPECT_FALSE(screen->fog.get()->isOn);
  EXPECT_FALSE(screen->Bloom.get()->isOn);
  EXPECT_FLOAT_EQ(screen->viewDistance.get()->value, 430);
  EXPECT_EQ(Prefs::getInt(keys::kAmbientSound), 3) << "the handler stores the same value again";
}

// Three values are kept apart here: the store keeps what was asked for, the engine keeps the level
// it accepted, and the label follows the engine. With 9 stored the engine stays on its default, so
// the label reads "Simple" while the key still holds 9.
TEST_F(SettingsTest, StoredQualityIsAppliedAtStartAndTheLabelsFollowIt) {
  struct Case {
    int quality, resolution;
    const char *qualityLabel, *resolutionLabel;
  } cases[] = {
      {0, 506, "Fastest", "506"},
      {3, 720, "Good", "720P"},
      {5, 1080, "Fantastic", "1080P"},
      {2, 999, "Simple", "x"},  // a resolution without a label leaves it as it is
      {9, 720, "Simple", "720P"},  // a level the engine refuses: the label shows the one kept
      {-1, 720, "Simple", "720P"},
  };
  for (const Case& c : cases) {
    // The level outlives each row, so it is reset first; the "Simple" expected for the refused ids
    // 9 and -1 is this default and not a leftover.
    QualitySettings::setQualityLevel(QualitySettings::kDefaultLevel);
    Prefs::setInt(keys::kQuality, c.quality);
    Prefs::setInt(keys::kResolution, c.resolution);
    // Applied before the screen opens, because the label shows the level in use when the screen
    // starts.
    Settings::applyStoredQuality();
    openScreen();
    EXPECT_EQ(screen->qualityState.get()->text, c.qualityLabel) << c.quality;
    EXPECT_STREQ(QualitySettings::current().name, c.qualityLabel) << "shown and drawn agree";
    EXPECT_EQ(screen->resolutionState.get()->text, c.resolutionLabel);
    EXPECT_EQ(Prefs::getInt(keys::kResolution), c.resolution);
    EXPECT_EQ(Prefs::getInt(keys::kQuality), c.quality) << "the stored id is kept as it is";
  }
  QualitySettings::setQualityLevel(QualitySettings::kDefaultLevel);
}

TEST_F(SettingsTest, ButtonsStoreTheirIdAndOnlyQualityChangesTheRunningGame) {
  openScreen();
  // Set after the screen has opened, so the 5 found below can come from nothing but the button
  // call.
  QualitySettings::setQualityLevel(2);
  screen->SetQualityLevel(5);
  EXPECT_EQ(Prefs::getInt(keys::kQuality), 5);
  EXPECT_EQ(QualitySettings::qualityLevel(), 5);
  EXPECT_EQ(screen->qualityState.get()->text, "Fantastic");
  screen->SetQualityLevel(4);
  EXPECT_EQ(Prefs::getInt(keys::kQuality), 4);
  EXPECT_EQ(screen->qualityState.get()->text, "Beautiful") << "the level drawn, though no button carries it";
  // The label is taken from the engine's level and not from the argument, so a refused 7 leaves
  // both at 4.
  screen->SetQualityLevel(7);
  EXPECT_EQ(QualitySettings::qualityLevel(), 4) << "refused";
  EXPECT_EQ(screen->qualityState.get()->text, "Beautiful");
  screen->SetResolution(1080);
  EXPECT_EQ(Prefs::getInt(keys::kResolution), 1080);
  EXPECT_EQ(screen->resolutionState.get()->text, "1080P");
  QualitySettings::setQualityLevel(QualitySettings::kDefaultLevel);
}

// Each setIsOn differs from the state before it, so each one reaches the handler. The value is
// read from the toggle when the frame ends: on, off, on stores 3, and the following off, on, off
// stores 0.
TEST_F(SettingsTest, FlippingASwitchSeveralTimesInOneFrameStoresOnlyItsFinalState) {
  openScreen();
  Toggle* fog = screen->fog.get();
  fog->setIsOn(true);
  fog->setIsOn(false);
  fog->setIsOn(true);
  // hasKey is needed here, since getInt gives 0 for a missing key as well as for a stored "off".
  EXPECT_FALSE(Prefs::hasKey(keys::kFog)) << "nothing is stored before the end of the frame";
  engine.frame(1.0 / 60);
  EXPECT_EQ(Prefs::getInt(keys::kFog), 3);
  fog->setIsOn(false);
  fog->setIsOn(true);
  fog->setIsOn(false);
  engine.frame(1.0 / 60);
  EXPECT_EQ(Prefs::getInt(keys::kFog), 0);
}

// Opens no settings screen: the store is the only link between the choices and the level, so these
// tests write the keys directly.
class LoaderTest : public SettingsTest {
 protected:
  // Builds a level whose starting state differs from what the loader should produce: the overlay
  // is shown, bloom and fog are off, and the far plane is 800. The loader is handed just the
  // overlay and the fog object and has to find the camera and its bloom itself. Keys must be set
  // before the next frame.
  SettingsLoader* level() {
    SceneObject* camObj = engine.createObject("Main Camera");
    camObj->setTag("MainCamera");
    cam = camObj->addComponent<Camera>();
    cam->farClipPlane = 800;
    bloom = camObj->addComponent<FakeBloom>();
    bloom->setEnabled(false);
    overlay = engine.createObject("Overlay");
    fogParticle = engine.createObject("Fog");
    fogParticle->setActive(false);
    auto* l = engine.createObject("Loader")->addComponent<SettingsLoader>();
    l->overlay = overlay;
    l->fogParticle = fogParticle;
    return l;
  }
  Camera* cam = nullptr;
  FakeBloom* bloom = nullptr;
  SceneObject* overlay = nullptr;
  SceneObject* fogParticle = nullptr;
};

// Missing keys read as 0, which is not 3, so the switches come out off. The view distance is the
// exception: its 0 is not applied, and the camera keeps 800.
TEST_F(LoaderTest, AFreshStoreHidesTheOverlayAndKeepsTheLevelsViewDistance) {
  level();
  engine.frame(1.0 / 60);
  EXPECT_FALSE(overlay->activeSelf()) << "no screen ever writes \"Overlay\"";
  EXPECT_FLOAT_EQ(cam->farClipPlane, 800) << "a view distance never stored would draw nothing";
  EXPECT_FALSE(bloom->enabled());
  EXPECT_FALSE(fogParticle->activeSelf());
}

TEST_F(LoaderTest, StoredSettingsReachTheLevelAndBloomWaitsForTheEndOfTheFrame) {
  Prefs::setInt(keys::kOverlay, 3);
  Prefs::setFloat(keys::kViewDistance, 430);
  Prefs::setInt(keys::kBloom, 3);
  Prefs::setInt(keys::kFog, 3);
  level();
  // Starts true, so the false expected later also proves that the probe's update ran.
  bool bloomDuringUpdate = true;
  struct Probe : Behaviour {
    std::function<void()> fn;
    void update() override { fn(); }
  };
  // The lambda refers to locals of this test, so frames may run only while they are in scope.
  engine.createObject("Probe")->addComponent<Probe>()->fn = [&] { bloomDuringUpdate = bloom->enabled(); };
  engine.frame(1.0 / 60);
  EXPECT_FALSE(bloomDuringUpdate);
  EXPECT_TRUE(overlay->activeSelf());
  EXPECT_FLOAT_EQ(cam->farClipPlane, 430);
  EXPECT_TRUE(bloom->enabled());
  EXPECT_TRUE(fogParticle->activeSelf());
}

// The camera carries no MainCamera tag, so the loader has to work on the object it sits on.
TEST_F(LoaderTest, TheEffectLoaderSwitchesBloomOnItsOwnCamera) {
  for (int stored : {3, 0}) {
    Prefs::setInt(keys::kBloom, stored);
    SceneObject* o = engine.createObject("Camera");
    o->addComponent<Camera>();
    auto* b = o->addComponent<FakeBloom>();
    // Bloom starts in the opposite state to the one expected, so both passes need the loader to
    // act.
    b->setEnabled(stored != 3);
    o->addComponent<EffectLoader>();
    engine.frame(1.0 / 60);
    EXPECT_EQ(b->enabled(), stored == 3);
  }
}

}  // namespace
}  // namespace game

// The three mode managers: level choice, the spawned and dressed bus, the
// countdown and its loss, the off-road look, and stored values outside the content.

#include "engine/core/time.h"
#include "engine/render/light.h"
#include "engine/render/render_settings.h"
#include "game/bus/play/daylight_only.h"
#include "game/shared/play/pref_keys.h"
#include "tests/game/bus/play/level_fixture.h"

namespace game::test {
namespace {

using ModeManagerTest = LevelFixture;

template <class T>
struct Kind {
  using Manager = T;
};

// Nothing is stored and no mode is chosen, so this pins the defaults. The level has a time of 30,
// yet without the timer mode neither the log line nor the panel may appear.
TEST_F(ModeManagerTest, AFreshRecordPlaysLevelZeroWithTheCurrentBusAndNoCountdown) {
  makeHud();
  auto* m = makeManager<PikcupManager>(10);
  m->object().setActive(true);
  EXPECT_TRUE(levelRoots[0]->activeSelf());
  for (size_t i = 1; i < levelRoots.size(); ++i) EXPECT_FALSE(levelRoots[i]->activeSelf()) << i;
  EXPECT_EQ(spawnedBus(), nullptr) << "the pickup scene spawns on the first frame";
  seconds(3);
  mp::SceneObject* bus = spawnedBus();
  ASSERT_NE(bus, nullptr);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test and
  // also accepts a name with " (Clone)" after it.
  EXPECT_EQ(bus->name().rfind("Bus1", 0), 0u) << bus->name();
  // Level 0 starts at (0, 0, 5). The bus has no gravity and nobody drives it, so it must still be
  // there after three seconds.
  EXPECT_NEAR(glm::length(bus->position() - mp::Vec3(0, 0, 5)), 0, 1e-3f);
  EXPECT_EQ(hud->currentBus.get(), bus->getComponent<mp::Rigidbody>());
  EXPECT_EQ(log.count("Timer"), 0);
  EXPECT_FALSE(timerPanel->activeSelf());
  // No option lists: the dressing keeps the template's materials.
  for (const char* part : {"Back Flag", "rightSticker", "leftSticker"})
    EXPECT_EQ(bus->find(part)->getComponent<mp::MeshRenderer>()->sharedMaterial(),
              busTemplates[0]->find(part)->getComponent<mp::MeshRenderer>()->sharedMaterial());
}

// One case per manager type. Spawning is checked before a frame has run and again after two, which
// separates a bus made on activation from one made on the first frame.
TEST_F(ModeManagerTest, TheManagersDifferInWhenTheySpawnAndWhetherTheHudGetsTheBus) {
  struct Case {
    const char* name;
    bool spawnsAtCreation, handsOver;
  };
  for (Case c : {Case{"GameManagerOffroad", false, true}, Case{"ParkingCityDesertManager", true, false},
                 Case{"PikcupManager", false, true}}) {
    makeHud();
    ModeManager* m = nullptr;
    // makeManager needs its type at compile time, so the table holds names and this chain picks
    // the matching call.
    if (std::string(c.name) == "GameManagerOffroad") m = makeManager<GameManagerOffroad>(20);
    else if (std::string(c.name) == "ParkingCityDesertManager") m = makeManager<ParkingCityDesertManager>(20);
    else m = makeManager<PikcupManager>(10);
    m->object().setActive(true);
    EXPECT_EQ(spawnedBus() != nullptr, c.spawnsAtCreation) << c.name;
    frames(2);
    ASSERT_NE(spawnedBus(), nullptr) << c.name;
    EXPECT_EQ(bool(hud->currentBus), c.handsOver) << c.name;
    // Removes the HUD, manager, levels and bus before the next case. The frame lets the removal
    // finish, and a bus left over would make the next spawn check succeed too early.
    for (auto* r : engine.roots()) engine.destroy(r);
    frames(1);
    // Emptied because makeManager appends, and the next case counts its levels from 0 again.
    levelRoots.clear();
  }
}

// The level comes from the run state and the bus from the stored preferences, so the table mixes
// good and bad values of each to show that they fall back separately: {19, -1} keeps level 19 and
// takes the first bus.
TEST_F(ModeManagerTest, StoredIndicesChooseTheLevelAndTheBusAndOutOfRangeOnesFallBack) {
  struct Case {
    int level, car;
    int wantLevel;
    const char* wantBus;
  };
  const Case cases[] = {
      {12, 1, 12, "Bus2"},  // desert parking level 12: the thirteenth record
      {25, 0, 0, "Bus1"},   // beyond the list: level 0
      {-3, 7, 0, "Bus1"},   // a "currentCar" beyond the templates: the first bus
      {19, -1, 19, "Bus1"},
  };
  for (const Case& c : cases) {
    CommonInfo::Leveltoload = c.level;
    mp::Prefs::setInt(CommonInfo::CURRENT_CAR, c.car);
    // This manager spawns its bus on activation, so everything below can be checked without
    // running a frame.
    auto* m = makeManager<ParkingCityDesertManager>(20);
    m->object().setActive(true);
    EXPECT_EQ(m->levelIndex, c.wantLevel) << c.level;
    EXPECT_TRUE(levelRoots[size_t(c.wantLevel)]->activeSelf()) << c.level;
    ASSERT_NE(spawnedBus(), nullptr);
    EXPECT_EQ(spawnedBus()->name().rfind(c.wantBus, 0), 0u) << c.car;
    // Shows that the bus used the start point of the chosen level: 120 degrees for level 12, and 0
    // when the level fell back.
    EXPECT_NEAR(spawnedBus()->eulerAngles().y, float(c.wantLevel) * 10, 0.01f);
    for (auto* r : engine.roots()) engine.destroy(r);
    frames(1);
    levelRoots.clear();
  }
}

// The name in the run state and the stored "currentCar" disagree here on purpose, and index 1 into
// busNames has to win. The saved choices are then read from keys that begin with "Bus2".
TEST_F(ModeManagerTest, TheDressedBusFollowsTheChoicesSavedForTheBusCurrentCarNames) {
  // The record still names the first bus, as a garage that was never opened leaves it.
  CommonInfo::currentBusName = "Bus1";
  CommonInfo::busNames = std::vector<std::string>{"Bus1", "Bus2"};
  mp::Prefs::setInt(CommonInfo::CURRENT_CAR, 1);
  auto mat = [](float r) { return std::make_shared<mp::Material>(mp::MaterialKind::Lit, mp::Color(r, 0, 0)); };
  std::vector<FlagInfo> flags(3);
  std::vector<StickerInfo> stickers(2);
  std::vector<SteeringInfo> wheels(2);
  // Each option gets an object of its own, so the pointer comparisons below identify exactly which
  // index was applied.
  for (size_t i = 0; i < flags.size(); ++i) flags[i].material.ptr = mat(0.1f * float(i + 1));
  for (size_t i = 0; i < stickers.size(); ++i) stickers[i].material.ptr = mat(0.5f + 0.1f * float(i));
  for (size_t i = 0; i < wheels.size(); ++i) wheels[i].image.ptr = std::make_shared<mp::Sprite>(std::make_shared<mp::Texture>(4, 4));
  CommonInfo::flags = flags;
  CommonInfo::stickers = stickers;
  CommonInfo::steerings = wheels;
  mp::Prefs::setInt("Bus2thisFlag", 2);
  mp::Prefs::setInt("Bus2thisSticker", 1);
  mp::Prefs::setInt("Bus2thisSteering", 1);
  // A different choice saved for the first bus. If the keys were built from currentBusName,
  // flags[1] would turn up where flags[2] is expected.
  mp::Prefs::setInt("Bus1thisFlag", 1);
  // Comes after the preferences are written, because the steering picture is checked right away,
  // before a manager exists or a frame has run.
  makeHud();
  EXPECT_EQ(steeringImage->sprite.get(), wheels[1].image.get());
  auto* m = makeManager<GameManagerOffroad>(20);
  m->object().setActive(true);
  frames(1);
  mp::SceneObject* bus = spawnedBus();
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(bus->find("Back Flag")->getComponent<mp::MeshRenderer>()->sharedMaterial(), flags[2].material.get());
  EXPECT_EQ(bus->find("rightSticker")->getComponent<mp::MeshRenderer>()->sharedMaterial(), stickers[1].material.get());
  // One stored sticker index dresses both sides, so left and right must show the same material.
  EXPECT_EQ(bus->find("leftSticker")->getComponent<mp::MeshRenderer>()->sharedMaterial(), stickers[1].material.get());
  // Copies share their template's materials until they are dressed. Dressing has to change the
  // copy's renderer alone, or the next bus spawned from the template would start with this flag.
  EXPECT_EQ(busTemplates[0]->find("Back Flag")->getComponent<mp::MeshRenderer>()->sharedMaterial() ==
                flags[2].material.get(),
            false)
      << "the template itself is untouched";
}

TEST_F(ModeManagerTest, AStoredOptionOutsideTheListsOrAMissingChildLeavesThatPartAlone) {
  CommonInfo::currentBusName = "Bus1";
  // Each list holds a single entry with nothing filled in, so the stored 5 and 9 below lie beyond
  // the end and must be ignored.
  CommonInfo::flags = std::vector<FlagInfo>(1);
  CommonInfo::stickers = std::vector<StickerInfo>(1);
  CommonInfo::steerings = std::vector<SteeringInfo>(1);
  mp::Prefs::setInt("Bus1thisFlag", 5);
  mp::Prefs::setInt("Bus1thisSteering", 9);
  makeHud();
  // The templates exist as soon as this returns, but the bus is copied from them later. That gap
  // lets the test rename a child before the copy is made.
  auto* m = makeManager<PikcupManager>(10);
  // The first template loses its left sticker.
  busTemplates[0]->find("leftSticker")->setName("old sticker");
  m->object().setActive(true);
  frames(2);
  mp::SceneObject* bus = spawnedBus();
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(bus->find("Back Flag")->getComponent<mp::MeshRenderer>()->sharedMaterial(),
            busTemplates[0]->find("Back Flag")->getComponent<mp::MeshRenderer>()->sharedMaterial());
  // The copy has no child of that name, and getting this far shows that the dressing passed over
  // the missing part.
  EXPECT_EQ(bus->find("leftSticker"), nullptr);
}

TEST_F(ModeManagerTest, TheCountdownShowsEachSecondAndLosesThirtySecondsAfterTheFirstFrame) {
  // The countdown is chosen by this exact text, and it must be set before the manager is
  // activated.
  CommonInfo::mode = "timer";
  makeHud();
  auto* m = makeManager<PikcupManager>(10, 30);
  m->object().setActive(true);
  // This manager spawns and begins its countdown on the first frame, so the start time is taken
  // after it.
  frames(1);
  double start = mp::Time::timeAsDouble();
  EXPECT_EQ(log.lines.at(0), "Timer");
  EXPECT_EQ(log.lines.at(1), "30");
  EXPECT_TRUE(timerPanel->activeSelf());
  EXPECT_EQ(timerText->text, "0:30");
  // Runs 61 frames, one more than a full second, so the change to 29 has certainly happened.
  seconds(1.01);
  EXPECT_EQ(timerText->text, "0:29");
  EXPECT_EQ(log.lines.back(), "29");
  while (log.count("GameLoss") == 0 && mp::Time::timeAsDouble() < 60) frames(1);
  // Three frames of tolerance around 30 seconds. The loop above also ends at 60 seconds, so a
  // countdown that never loses fails here instead of hanging.
  EXPECT_NEAR(mp::Time::timeAsDouble() - start, 30, 0.05);
  // The label goes from 0:30 down to 0:01, and the loss arrives at the moment when 0:00 would be
  // due.
  EXPECT_EQ(timerText->text, "0:01") << "0 is never shown";
  EXPECT_EQ(log.count("1"), 1) << "the log keeps the plain seconds";
  EXPECT_EQ(log.count("0"), 0);
  EXPECT_FALSE(losePanel->activeSelf());
  // The panel appears about a second after the loss, and the game is stopped with it; right after
  // the loss it was still hidden.
  seconds(1.05);
  EXPECT_TRUE(losePanel->activeSelf());
  EXPECT_EQ(mp::Time::timeScale(), 0);
}

TEST_F(ModeManagerTest, PausingForTenSecondsMovesTheLossTenSecondsLater) {
  CommonInfo::mode = "timer";
  makeHud();
  auto* m = makeManager<GameManagerOffroad>(20, 30);
  m->object().setActive(true);
  frames(1);
  // Measured on the engine's frame clock, which keeps running during the pause. The game's own
  // time stands still then and would hide the ten seconds.
  double start = engine.frameClock();
  seconds(5);
  hud->PausedButtonClick();
  seconds(10);
  // Five of the thirty seconds had passed before the pause, so 25 remain, and ten paused seconds
  // must not change that.
  EXPECT_EQ(timerText->text, "0:25") << "frozen while paused";
  hud->ResumeButtonClick();
  while (log.count("GameLoss") == 0 && engine.frameClock() < 80) frames(1);
  // Five seconds played, ten paused and the remaining 25 make 40.
  EXPECT_NEAR(engine.frameClock() - start, 40, 0.05);
}

TEST_F(ModeManagerTest, ANormalLevelOrATimeOfZeroNeverCountsDown) {
  struct Case {
    const char* mode;
    float time;
    int timerLines;
  };
  // The mode is compared with its case, so "Timer" counts as a normal level. A timed level with a
  // time of 0 still logs "Timer" once, but shows no panel and never loses.
  for (Case c : {Case{"normal", 30, 0}, Case{"timer", 0, 1}, Case{"Timer", 30, 0}}) {
    CommonInfo::mode = c.mode;
    // The log lives for the whole test, so lines from the previous case would spoil the counts.
    log.lines.clear();
    makeHud();
    auto* m = makeManager<PikcupManager>(10, c.time);
    m->object().setActive(true);
    // Longer than the 30 seconds of the level, so a countdown running unseen would have lost by
    // now.
    seconds(40);
    EXPECT_EQ(log.count("Timer"), c.timerLines) << c.mode;
    EXPECT_EQ(log.count("GameLoss"), 0) << c.mode;
    EXPECT_FALSE(timerPanel->activeSelf()) << c.mode;
    EXPECT_FALSE(losePanel->activeSelf()) << c.mode;
    for (auto* r : engine.roots()) engine.destroy(r);
    frames(1);
    levelRoots.clear();
  }
}

TEST_F(ModeManagerTest, OffRoadAtNightShowsTheNightLookAndByDayTheDayLook) {
  for (bool night : {true, false}) {
    // Set before the manager is activated, since the look is checked right after activation
    // without a frame in between.
    CommonInfo::isOffRoadNigh = night;
    makeHud();
    auto* m = makeManager<GameManagerOffroad>(20);
    mp::SceneObject* day = engine.createObject("Day");
    mp::SceneObject* nightMap = engine.createObject("Night");
    mp::SceneObject* sun = engine.createObject("Sun");
    sun->addComponent<mp::Light>();
    // These fields can still be filled in because makeManager returns an inactive manager.
    m->dayMap = day;
    m->nightMap = nightMap;
    m->sunLight = sun;
    // Day and night get separate skyboxes, so the pointer check below tells which of them was
    // applied.
    m->dayMat.ptr = std::make_shared<mp::Material>(mp::MaterialKind::Skybox);
    m->nightMat.ptr = std::make_shared<mp::Material>(mp::MaterialKind::Skybox);
    // Day-only scenery inside the level: shown when the level starts by day only.
    mp::SceneObject* beams = engine.createObject("Sunbeams");
    beams->setParent(levelRoots[0]);
    // Placed on the level's root, which is inactive until the manager picks the level, so the
    // component first runs when its level starts. At night it has to hide its target while the
    // level itself stays visible.
    levelRoots[0]->addComponent<DaylightOnly>()->target = beams;
    m->object().setActive(true);
    EXPECT_TRUE(levelRoots[0]->activeSelf());
    EXPECT_EQ(beams->activeSelf(), !night);
    EXPECT_EQ(sun->activeSelf(), !night);
    EXPECT_EQ(day->activeSelf(), !night);
    EXPECT_EQ(nightMap->activeSelf(), night);
    EXPECT_EQ(mp::RenderSettings::skybox, night ? m->nightMat.ptr : m->dayMat.ptr);
    // Clears the scene for the second pass, where the same names are created again for the daytime
    // look.
    for (auto* r : engine.roots()) engine.destroy(r);
    frames(1);
    levelRoots.clear();
  }
}

}  // namespace
}  // namespace game::test

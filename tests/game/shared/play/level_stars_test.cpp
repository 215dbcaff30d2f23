// Stars per level: the rule over a table of won runs, a best that never goes
// down, a bus win that shows and stores them, hits counted from real contacts,
// and the first-level hints shown once.

#include <cmath>
#include <limits>

#include "engine/core/time.h"
#include "game/shared/play/first_level_hints.h"
#include "game/shared/play/level_stars.h"
#include "game/shared/play/pref_keys.h"
#include "tests/game/bus/play/level_fixture.h"

namespace game::test {
namespace {

// A star level needs its time and its hit limit together, and both limits are inclusive. A run
// that misses either one drops to the next level, down to one star for any win.
TEST(LevelStars, AWonRunEarnsStarsByTimeAndHits) {
  LevelStars rule;
  rule.threeStarSeconds = 40;
  rule.twoStarSeconds = 70;
  rule.threeStarHits = 0;
  rule.twoStarHits = 2;
  struct Case {
    float seconds;
    int hits;
    int want;
    const char* why;
  };
  // For {20, 1} the time fits three stars but one hit exceeds the limit of 0, so the two-star
  // limits of 70 s and 2 hits decide. With NaN each ordered comparison is false, so neither time
  // limit is met and one star remains.
  const Case cases[] = {
      {12, 0, 3, "fast and clean"},
      {40, 0, 3, "the three-star time itself still counts"},
      {40.01f, 0, 2, "just over it"},
      {20, 1, 2, "fast, but one hit"},
      {70, 2, 2, "both two-star limits exactly"},
      {70, 3, 1, "one hit too many for two"},
      {71, 0, 1, "too slow for two"},
      {5000, 40, 1, "every win earns one"},
      {std::numeric_limits<float>::quiet_NaN(), 0, 1, "a broken clock earns the one"},
  };
  for (const Case& c : cases) EXPECT_EQ(rule.starsFor({c.seconds, c.hits}), c.want) << c.why;

  // Thresholds written out of order: three stars never ask less than two.
  rule.threeStarSeconds = 90;
  rule.threeStarHits = 5;
  // Three stars now allow 90 s and 5 hits, two stars still 70 s and 2 hits. 80 s fits the first
  // and not the second and earns 1, so the two-star limits must hold for three stars as well; 60 s
  // with 2 hits meets both and earns 3.
  EXPECT_EQ(rule.starsFor({80, 0}), 1);
  EXPECT_EQ(rule.starsFor({60, 2}), 3);
}

// recordStars returns the best after the run and stores it; bestStars reads it back and treats a
// value outside 0 to 3 as no stars.
TEST(LevelStars, TheBestOnlyRisesAndABadStoredValueReadsAsNone) {
  auto store = mp::PrefStore::openInMemory();
  mp::Prefs::bind(store.get());
  const std::string key = keys::truckStars(2);
  EXPECT_EQ(key, "mp.stars.truck.2");
  struct Step {
    int earned;
    int best;
  };
  // The steps share one key, so their order matters: 2 is stored, 1 leaves it, 3 raises it, 2
  // leaves it again, and 7, beyond the scale, still gives 3.
  for (Step s : {Step{2, 2}, Step{1, 2}, Step{3, 3}, Step{2, 3}, Step{7, 3}}) {
    EXPECT_EQ(recordStars(key, s.earned), s.best);
    EXPECT_EQ(mp::Prefs::getInt(key), s.best);
  }
  // A stored 99 compared as it stands would beat any real result for good. Read as 0, it gives way
  // to the next win, here with 1 star.
  for (int bad : {-1, 4, 99}) {
    mp::Prefs::setInt(key, bad);
    EXPECT_EQ(bestStars(key), 0) << bad;
    EXPECT_EQ(recordStars(key, 1), 1) << bad;
  }
  EXPECT_EQ(starsText(2), "**-");
  EXPECT_EQ(starsText(0), "---");
  // Prefs holds a plain pointer to the local store, so it is unbound before the store is
  // destroyed. The checks above are EXPECTs, which do not return early, so a failed one still gets
  // here.
  mp::Prefs::bind(nullptr);
}

// Adds a star rule to the bus level fixture. `rule` points at the latest level's thresholds, and
// startLevel may be called again within a test for another run.
class StarsHudTest : public LevelFixture {
 protected:
  LevelStars* rule = nullptr;
  /// An active level root with thresholds, the HUD of level 3 of city parking.
  void startLevel(float three, float two) {
    enterScene("Parking Mode city");
    CommonInfo::mode = "normal";
    CommonInfo::startIndexOfMode = 0;
    CommonInfo::endIndexOfMode = 9;
    // With start index 0 and Leveltoload 3, the stars are stored under the key ending in ".3" that
    // the tests read.
    CommonInfo::Leveltoload = 3;
    CommonInfo::levelToUnlock = 5;
    mp::SceneObject* root = engine.createObject("Level 3");
    // The rule is in place before the HUD is made, and a frame runs before a test wins or loses
    // the level.
    rule = root->addComponent<LevelStars>();
    rule->threeStarSeconds = three;
    rule->twoStarSeconds = two;
    makeHud();
    frames(1);
  }
};

TEST_F(StarsHudTest, AWinShowsTheStarsEarnedAndTheBestAndAWorseRunKeepsTheBest) {
  const std::string key = "mp.stars.bus.Parking Mode city.normal.day.3";
  startLevel(10, 20);
  // Won almost at once, far inside the 10 s limit, so the run earns three stars.
  hud->GameWin();
  EXPECT_EQ(hud->starsEarned(), 3);
  EXPECT_EQ(mp::Prefs::getInt(key), 3);
  // The stars are known and stored as soon as GameWin returns; the text on the win panel comes
  // later, so time has to pass before it is read.
  seconds(1.2);
  EXPECT_NE(winInfo->text.find("\nSTARS ***   BEST ***"), std::string::npos) << winInfo->text;

  // The next run takes 15 s: two stars, and the best stays three.
  startLevel(10, 20);
  seconds(15);
  hud->GameWin();
  EXPECT_EQ(hud->starsEarned(), 2);
  EXPECT_EQ(hud->starsBest(), 3);
  EXPECT_EQ(mp::Prefs::getInt(key), 3);
  seconds(1.2);
  EXPECT_NE(winInfo->text.find("STARS **-   BEST ***"), std::string::npos) << winInfo->text;
}

// Two cases where nothing may be awarded: a win on a level that has no LevelStars component, and a
// loss on a level that has one.
TEST_F(StarsHudTest, ALevelWithoutThresholdsAwardsNothingAndALossNothingEither) {
  enterScene("Parking Mode city");
  CommonInfo::Leveltoload = 3;
  makeHud();
  frames(1);
  hud->GameWin();
  seconds(1.2);
  EXPECT_EQ(hud->starsEarned(), 0);
  EXPECT_EQ(winInfo->text.find("STARS"), std::string::npos);

  startLevel(10, 20);
  hud->startRoutine(hud->WaitThenGameOver());
  seconds(1.2);
  // The default of -1 tells a key that was never written from one holding 0, so this shows that
  // the loss stored nothing.
  EXPECT_EQ(mp::Prefs::getInt("mp.stars.bus.Parking Mode city.normal.day.3", -1), -1);
}

// The car's front is at z 11 and the wall's face at z 11.5, a gap of half a metre. The car starts
// 1 cm above the floor's top, so it also makes a real ground contact, which must not count.
TEST_F(StarsHudTest, AHitIsAFastSideContactOnceNotTheGroundNorAGraze) {
  // A body driven into a wall at each speed; the floor under it is not a hit.
  struct Case {
    float speed;
    int want;
    const char* why;
  };
  for (Case c : {Case{8, 1, "into the wall"}, Case{0.5f, 0, "a graze"}}) {
    mp::SceneObject* floor = engine.createObject("Floor");
    floor->setWorldPose({0, -1, 0}, mp::Quat(1, 0, 0, 0));
    floor->addComponent<mp::BoxCollider>()->setSize({200, 1, 200});
    mp::SceneObject* wall = engine.createObject("Wall");
    wall->setWorldPose({0, 1, 12}, mp::Quat(1, 0, 0, 0));
    wall->addComponent<mp::BoxCollider>()->setSize({20, 4, 1});
    mp::SceneObject* car = engine.createObject("Car");
    car->setWorldPose({0, 0.01f, 9}, mp::Quat(1, 0, 0, 0));
    car->addComponent<mp::BoxCollider>()->setSize({2, 1, 4});
    auto* rb = car->addComponent<mp::Rigidbody>();
    rb->setMass(1000);
    HitCounter& hits = hitCounterOn(*car);
    // Asking again for the same object returns the counter it already has, so two callers share
    // one count.
    EXPECT_EQ(&hitCounterOn(*car), &hits);
    frames(60);  // settled on the floor: not a hit
    // Checked before the push, so the count after it comes from the drive towards the wall.
    EXPECT_EQ(hits.hits, 0) << c.why;
    rb->setVelocity({0, 0, c.speed});
    frames(90);
    EXPECT_EQ(hits.hits, c.want) << c.why;
    // The next case builds its own floor, wall and car in the same places, so these must be gone
    // first.
    for (auto* o : {floor, wall, car}) engine.destroy(o);
    frames(1);
  }
}

// Feeds speeds in by hand, with no scene: 0.5 keeps the Drive step, 4 moves on to Brake, 2 is
// slower but not yet a stop, and 0.2 moves on to the parking hint. After finish() the text is
// empty.
TEST(FirstLevelHints, StepsFollowTheDriveAndSpeakTheControlType) {
  using T = mp::buscar::MobileControllerType;
  FirstLevelHints h(FirstLevelHints::Goal::Park);
  EXPECT_EQ(h.text(T::Gyro, false), "Hold the pedal to drive, tilt the device to steer");
  EXPECT_EQ(h.text(T::TouchScreen, true), "Hold UP to drive, LEFT and RIGHT to steer");
  h.observe(0.5f);  // creeping is not yet driving
  EXPECT_EQ(h.step(), FirstLevelHints::Step::Drive);
  h.observe(0.5f);
  h.observe(4);
  EXPECT_EQ(h.step(), FirstLevelHints::Step::Brake);
  h.observe(2);
  EXPECT_EQ(h.step(), FirstLevelHints::Step::Brake);
  h.observe(0.2f);
  EXPECT_EQ(h.text(T::Joystick, false), "Follow the arrow and park in the marked bay");
  h.finish();
  EXPECT_EQ(h.text(T::Joystick, false), "");
}

// Run 0 shows the hints and its win marks them as seen, run 1 therefore has none, and run 2 gets
// them back because showHintsAgain is called before its HUD is made.
TEST_F(StarsHudTest, TheFirstLevelsHintsShowOnceAndTheSettingBringsThemBack) {
  // Looks the child up on each call, since each run makes a new HUD. A missing child gives an
  // empty string, so the comparison fails with a message where a null pointer would crash.
  auto hintText = [this]() -> std::string {
    mp::SceneObject* l = startHint->find("Text");
    return l ? l->getComponent<mp::Text>()->text : "";
  };
  for (int run = 0; run < 3; ++run) {
    if (run == 2) showHintsAgain();
    enterScene("PickUP Mode City");
    CommonInfo::startIndexOfMode = 0;
    CommonInfo::Leveltoload = 0;
    makeHud();
    frames(1);
    if (run != 1) {
      ASSERT_NE(hud->hints(), nullptr);
      seconds(UIManager::kStartHintSeconds + 1);  // stays up past the usual hint's time
      EXPECT_TRUE(startHint->activeSelf());
      EXPECT_EQ(hintText(), "Hold the pedal to drive, the arrows steer");
      hud->GameWin();
      EXPECT_FALSE(startHint->activeSelf());
      // This stored yes is what keeps the hints away in run 1.
      EXPECT_EQ(mp::Prefs::getInt("mp.hints.bus.pickup"), keys::kYes);
    } else {
      EXPECT_EQ(hud->hints(), nullptr);
    }
  }
  // A later level of the mode never shows them.
  mp::Prefs::deleteAll();
  // The stored marks were just wiped, so a HUD without hints here is due to the level index and
  // not to hints already seen.
  enterScene("PickUP Mode City");
  CommonInfo::Leveltoload = 1;
  makeHud();
  frames(1);
  EXPECT_EQ(hud->hints(), nullptr);
}

}  // namespace
}  // namespace game::test

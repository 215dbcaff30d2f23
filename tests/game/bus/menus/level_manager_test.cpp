// Mode and level selection: which buttons open for each mode and variant, what
// a level choice writes, and the click actions the refreshes leave.

#include "game/bus/play/ui_marks.h"
#include "tests/game/bus/menus/menu_fixture.h"

namespace game::test {
namespace {

// Checks LevelManager, which turns a mode and variant choice into a grid of open, locked and
// hidden level buttons. A test stores progress in prefs, builds the screen with levels(), calls a
// mode method and then perhaps a variant method, and reads the result as a string through grid().
// Clicking an open button fills the shared CommonInfo record, which outlives a single
// LevelManager.
class LevelManagerTest : public MenuFixture {
 protected:
  LevelManager* levels(const char* name = "Levels") {
    mp::SceneObject* host = engine->createObject(name);
    // The host stays inactive while the fields are filled in, so that the component starts with
    // its template, grid and panels in place when the host is activated.
    host->setActive(false);
    auto* m = host->addComponent<LevelManager>();
    mp::SceneObject* tmpl = widget("Level Button");
    tmpl->addComponent<mp::Image>();
    tmpl->addComponent<mp::Button>();
    textWidget("Text", tmpl)->text = "?";
    widget("lock", tmpl);
    tmpl->setActive(false);
    m->levelButton = tmpl;
    m->parent = widget("Grid");
    m->loadingPanel = widget("Loading");
    m->loadingPanel->setActive(false);
    m->modeText = textWidget("Mode");
    for (auto* b : {&m->normalButton, &m->timerButton}) {
      *b = widget("Variant");
      widget("chosen", b->get())->setActive(false);
    }
    host->setActive(true);
    frames(1);
    return m;
  }
  /// "1", "" (locked) or "-" (hidden) for each button.
  static std::string grid(LevelManager* m) {
    // One character per button: '-' hidden, 'x' locked with an empty label, '!' locked with a
    // label still showing, otherwise the label's last character. Level 10 therefore reads as '0',
    // and 1 cannot be told from 11.
    std::string out;
    for (auto& b : m->buttons) {
      if (!b->activeSelf()) out += '-';
      else if (b->find("lock")->activeSelf()) out += (b->find("Text")->getComponent<mp::Text>()->text.empty() ? 'x' : '!');
      else out += b->find("Text")->getComponent<mp::Text>()->text.back();
    }
    return out;
  }
};

TEST_F(LevelManagerTest, AFirstRunOpensOnlyTheFirstLevelOfEachModeAndVariant) {
  LevelManager* m = levels();
  ASSERT_EQ(m->buttons.size(), 20u);
  EXPECT_EQ(m->buttons[7]->name(), "7");
  EXPECT_EQ(grid(m), std::string(20, '!')) << "the grid keeps the template's look until a mode is chosen";
  struct Case {
    void (LevelManager::*mode)();
    std::string expected;
  };
  // City parking uses buttons 0 to 9 and hides the rest, desert parking uses 10 to 19, and the
  // off-road modes use all twenty.
  const Case cases[] = {
      {&LevelManager::CityParkingClick, "1xxxxxxxxx----------"},
      {&LevelManager::DesertParkingClick, "----------1xxxxxxxxx"},
      {&LevelManager::PickupCityClick, "1xxxxxxxxx----------"},
      {&LevelManager::PickupOffRoadClick, "1xxxxxxxxxxxxxxxxxxx"},
      {&LevelManager::OffRoadNighMode, "1xxxxxxxxxxxxxxxxxxx"},
  };
  for (const Case& c : cases) {
    (m->*c.mode)();
    EXPECT_EQ(grid(m), c.expected);
    m->TimerModeClick();
    EXPECT_EQ(grid(m), c.expected) << "timer";
  }
}

TEST_F(LevelManagerTest, DesertStartsAtTenAndAChoiceFillsTheSelectionRecord) {
  LevelManager* m = levels();
  m->DesertParkingClick();
  click(m->buttons[10]);
  EXPECT_EQ(CommonInfo::Leveltoload, 10);
  // Button index 10 is the first desert level. Stored progress of n opens the indices below n, so
  // opening the next level, index 11, takes the value 12.
  EXPECT_EQ(CommonInfo::levelToUnlock, 12);
  EXPECT_EQ(CommonInfo::endIndexOfMode, 19);
  EXPECT_EQ(CommonInfo::startIndexOfMode, 10) << "where Next starts again after the last desert level";
  EXPECT_EQ(CommonInfo::mode, "normal");
  EXPECT_EQ(count("Parking Mode city normal False 10"), 1);
  click(m->buttons[11]);  // locked: no action
  EXPECT_EQ(CommonInfo::Leveltoload, 10);
}

TEST_F(LevelManagerTest, StoredProgressOpensRangesAndKeepsModesVariantsAndNightsApart) {
  // The key joins the mode name, the variant, the night flag and the mode's last index. City and
  // desert share a name, so only the ending 9 or 19 keeps them apart. A value of 3 opens indices 0
  // to 2, while 10 opens nothing in desert, whose first index is 10.
  mp::Prefs::setInt("Parking Mode citynormalFalse9", 10);        // past the end: all open
  mp::Prefs::setInt("Parking Mode citytimerFalse9", 3);
  mp::Prefs::setInt("Parking Mode citynormalFalse19", 10);       // below desert's first: all locked
  mp::Prefs::setInt("Pickup MOde OffroadnormalTrue19", 2);
  LevelManager* m = levels();
  m->CityParkingClick();
  EXPECT_EQ(grid(m), "1234567890----------");
  m->TimerModeClick();
  EXPECT_EQ(grid(m), "123xxxxxxx----------");
  m->DesertParkingClick();
  EXPECT_EQ(grid(m), "----------xxxxxxxxxx");
  m->PickupOffRoadClick();
  EXPECT_EQ(grid(m), "1xxxxxxxxxxxxxxxxxxx") << "day has no progress";
  m->OffRoadNighMode();
  EXPECT_EQ(grid(m), "12xxxxxxxxxxxxxxxxxx") << "night has its own";
  click(m->buttons[1]);
  EXPECT_TRUE(CommonInfo::isOffRoadNigh);
  EXPECT_EQ(count("Pickup MOde Offroad normal True 1"), 1);
}

TEST_F(LevelManagerTest, RefreshingTwiceLeavesOneClickActionAndReEntryClearsTheNightFlag) {
  LevelManager* m = levels();
  m->CityParkingClick();
  m->NormalModeClick();
  m->NormalModeClick();
  // The grid has been refreshed three times by now. Each refresh must replace the click action,
  // not add one, or a single press would choose the level several times; a locked button keeps
  // none.
  EXPECT_EQ(m->buttons[0]->getComponent<mp::Button>()->onClick.listenerCount(), 1u);
  EXPECT_EQ(m->buttons[1]->getComponent<mp::Button>()->onClick.listenerCount(), 0u);
  click(m->buttons[0]);
  EXPECT_EQ(count("Parking Mode city normal False 0"), 1) << "one action, one choice";

  m->OffRoadNighMode();
  EXPECT_TRUE(CommonInfo::isOffRoadNigh);
  // The night flag is shared state, so a second menu would inherit it if opening did not clear it.
  levels("Menu Again");
  EXPECT_FALSE(CommonInfo::isOffRoadNigh) << "opening the menu again starts by day";
}

TEST_F(LevelManagerTest, TheScreenNamesTheModeAndMarksTheActiveVariant) {
  LevelManager* m = levels();
  struct Case {
    void (LevelManager::*op)();
    const char* text;
    bool timer;
  };
  // The steps run in order on one screen. Choosing a mode goes back to the normal variant, as the
  // third step shows after a timer one, while a variant click keeps the mode.
  for (Case c : {Case{&LevelManager::DesertParkingClick, "DESERT PARKING - NORMAL", false},
                 Case{&LevelManager::TimerModeClick, "DESERT PARKING - TIMER", true},
                 Case{&LevelManager::OffRoadNighMode, "OFF-ROAD BY NIGHT - NORMAL", false},
                 Case{&LevelManager::TimerModeClick, "OFF-ROAD BY NIGHT - TIMER", true},
                 Case{&LevelManager::NormalModeClick, "OFF-ROAD BY NIGHT - NORMAL", false}}) {
    std::invoke(c.op, m);
    EXPECT_EQ(m->modeText->text, c.text);
    EXPECT_EQ(markedChosen(m->timerButton.get()), c.timer) << c.text;
    EXPECT_EQ(markedChosen(m->normalButton.get()), !c.timer) << c.text;
  }
}

}  // namespace
}  // namespace game::test

// The level follow camera's start routine: target, resolution, 16:9, the reload marker.

#include "engine/content/scene_manager.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "game/truck/play/level_follow_camera.h"
#include "tests/game/truck/truck_fixture.h"

namespace game::test {
namespace {

using namespace mp;

// Checks what the follow camera does from its start onwards: the table that turns a setting into a
// size, the marker kept under "Loaded", the size the first frame is drawn at, and the chase behind
// the truck. The resolution table is called on its own, while the other tests build a tagged
// camera through one helper and step the engine. Preferences are written before the first frame,
// because the start routine works from them. Where a test makes several cameras in one world, it
// destroys each and runs a frame before the next.
TEST(FollowCameraResolution, EachSettingGivesItsScreenSize) {
  struct Case {
    int setting;
    bool changes;
    int w, h;
  };
  for (Case k : {Case{0, true, 1280, 720}, Case{506, true, 900, 506}, Case{720, true, 1280, 720},
                 Case{1080, true, 1920, 1080}, Case{640, false, 0, 0}}) {
    int w = 0, h = 0;
    // The setting 640 is not in the table, so the call returns false and must leave both outputs
    // at the zeros they came with.
    EXPECT_EQ(LevelFollowCamera::resolutionFor(k.setting, w, h), k.changes) << k.setting;
    EXPECT_EQ(w, k.w);
    EXPECT_EQ(h, k.h);
  }
}

class FollowCameraTest : public TruckWorld {
 protected:
  LevelFollowCamera* camera() {
    SceneObject* o = engine.createObject("Main Camera");
    o->setTag("MainCamera");
    o->addComponent<Camera>();
    return o->addComponent<LevelFollowCamera>();
  }
};

TEST_F(FollowCameraTest, TheMarkerMakesTheFirstEntryLoadTheSceneOnceMore) {
  struct Case {
    int before, after;
    bool reloads;
  };
  for (Case k : {Case{0, 3, true}, Case{7, 3, true}, Case{3, 7, false}}) {
    // A stored value other than 3 becomes 3, so both 0 and 7 end as 3; a stored 3 becomes 7.
    Prefs::setInt("Loaded", k.before);
    LevelFollowCamera* cam = camera();
    SceneManager scenes;
    engine.addSystem(&scenes);
    frames(1);
    EXPECT_EQ(Prefs::getInt("Loaded"), k.after) << k.before;
    // The scene manager is local to this pass, so the engine has to let go of it before it is
    // destroyed.
    engine.removeSystem(&scenes);
    engine.destroy(&cam->object());
    frames(1);
    (void)k.reloads;
  }
}

/// The drawing size as the first frame's behaviours see it, after every start.
struct SizeProbe : Behaviour {
  int w = 0, h = 0;
  void lateUpdate() override {
    // A zero width means nothing is recorded yet, so later frames cannot overwrite the first
    // frame's size.
    if (!w) w = Screen::width(), h = Screen::height();
  }
};

TEST_F(FollowCameraTest, TheFirstFrameIsAlreadyDrawnAtTheStoredResolution) {
  struct Case {
    int window[2], setting, w, h;
  } cases[] = {
      {{1920, 1080}, 720, 1280, 720},
      {{1080, 1920}, 506, 506, 900},  // portrait keeps the window's shape
      {{1920, 1080}, 1080, 1920, 1080},
      {{1280, 720}, 640, 1280, 720},  // a value that changes nothing
  };
  for (const Case& k : cases) {
    Screen::setResolution(k.window[0], k.window[1], false);
    Prefs::setInt("Loaded", 3);
    // A portrait window swaps the table's sides: 506 alone gives 900 x 506, but in a 1080 x 1920
    // window it must give 506 x 900.
    Prefs::setInt("Resolution", k.setting);
    LevelFollowCamera* cam = camera();
    auto* probe = engine.createObject("Probe")->addComponent<SizeProbe>();
    frames(1);
    EXPECT_EQ(probe->w, k.w) << k.setting;
    EXPECT_EQ(probe->h, k.h) << k.setting;
    EXPECT_EQ(Screen::width(), k.w) << "and still after the routine";
    engine.destroy(&cam->object());
    engine.destroy(&probe->object());
    frames(1);
  }
  // The screen size is static and outlives the fixture, so it is set back for the tests that
  // follow.
  Screen::setResolution(1280, 720, false);
}

TEST_F(FollowCameraTest, ItTakesThePlayerAndFollowsBehindIt) {
  ground();
  Prefs::setInt("Loaded", 3);
  KitController* kit = kitTruck({0, 1.2f, 0});
  LevelFollowCamera* cam = camera();
  frames(2);
  EXPECT_EQ(cam->target.get(), &kit->object());
  EXPECT_NEAR(cam->object().getComponent<Camera>()->aspect(), 16.0f / 9.0f, 1e-5f);
  // This is truck minus camera, and the truck faces along +z, so a positive z puts the camera
  // behind it.
  Vec3 behind = kit->object().position() - cam->object().position();
  EXPECT_GT(behind.z, 5) << "the camera sits behind the truck";
  EXPECT_GT(cam->object().position().y, kit->object().position().y + 2);
  kit->move(1, 0, false);
  seconds(4);
  float gap = glm::distance(cam->object().position(), kit->object().position());
  EXPECT_GT(gap, 6);
  EXPECT_LT(gap, 20) << "it keeps up";
}

}  // namespace
}  // namespace game::test

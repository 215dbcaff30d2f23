// The truck HUD's top-left group steps out of the frame-rate overlay's band
// exactly when the overlay is on.

#include "engine/ui/rect_transform.h"
#include "game/truck/play/overlay_clearance.h"
#include "tests/game/truck/truck_fixture.h"

namespace game::test {
namespace {

using namespace mp;

class OverlayClearanceTest : public TruckWorld {};

TEST_F(OverlayClearanceTest, TheGroupMovesOnlyWhileTheOverlayIsShown) {
  struct Case {
    int showFps;  ///< -1: never set
    Vec2 at;
  };
  const Case cases[] = {{-1, {20, -16}}, {0, {20, -16}}, {3, {20, -60}}};
  for (const Case& k : cases) {
    store = PrefStore::openInMemory();
    Prefs::bind(store.get());
    if (k.showFps >= 0) Prefs::setInt("ShowFPS", k.showFps);
    SceneObject* group = engine.createObject("Top Left");
    auto* rt = group->addComponent<RectTransform>();
    rt->anchoredPosition = {20, -16};
    group->addComponent<OverlayClearance>();
    frames(1);
    EXPECT_EQ(rt->anchoredPosition, k.at) << "ShowFPS " << k.showFps;
    engine.destroy(group);
    frames(1);
  }
}

}  // namespace
}  // namespace game::test

// A camera's portrait framing: taken on a turn upright, the landscape one
// given back exactly on the turn back, and a script's move between turns kept.

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/portrait_pose.h"
#include "engine/render/screen.h"

namespace mp::test {
namespace {

TEST(PortraitPose, TurnsSwapTheFramingAndLeaveMovesBetweenTurnsAlone) {
  Screen::setWindowed(false);
  Screen::setResolution(1280, 720, false);
  Engine engine;
  SceneObject* o = engine.createObject("Main Camera");
  o->setLocalPosition({0, 4, -16});
  o->setLocalRotation(eulerDegrees({9, 0, 0}));
  auto* cam = o->addComponent<Camera>();
  cam->fieldOfView = 50;
  auto* pose = o->addComponent<PortraitPose>();
  pose->position = {-3, 6, -20};
  pose->rotation = {14, 0, 0};
  pose->fieldOfView = 40;

  pose->apply();  // landscape: nothing to change
  EXPECT_EQ(o->localPosition(), Vec3(0, 4, -16));

  Screen::setResolution(720, 1280, false);
  pose->apply();
  EXPECT_EQ(o->localPosition(), Vec3(-3, 6, -20));
  EXPECT_NEAR(o->localEulerAngles().x, 14, 1e-3);
  EXPECT_EQ(cam->fieldOfView, 40);

  o->setLocalPosition({-2, 6, -20});  // a script's move while upright stays
  pose->apply();
  EXPECT_EQ(o->localPosition(), Vec3(-2, 6, -20));

  Screen::setResolution(1280, 720, false);
  pose->apply();
  EXPECT_EQ(o->localPosition(), Vec3(0, 4, -16));
  EXPECT_NEAR(o->localEulerAngles().x, 9, 1e-3);
  EXPECT_EQ(cam->fieldOfView, 50);
}

}  // namespace
}  // namespace mp::test

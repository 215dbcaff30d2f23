#pragma once
// A scene-view aid for level designers: a small yellow sphere where the screen
// point (100, 100) meets the near plane of the camera it sits on. It exists
// only in developer runs (`--developer`), which stand in for an editor's scene
// view; in normal play the behaviour does nothing.

#include "engine/core/behaviour.h"
#include "engine/core/handle.h"
#include "engine/core/scene_object.h"

namespace game {

class ExampleClass : public mp::Behaviour {
 public:
  /// Radius of the aid, metres.
  static constexpr float kRadius = 0.1f;
  /// Developer runs draw the aid; set once from the command line.
  static inline bool sceneView = false;

  void lateUpdate() override;
  void onDisable() override;
  /// The aid's object while it is drawn (tests).
  mp::SceneObject* aid() const { return aid_.get(); }
  static void registerType();

 private:
  mp::Ref<mp::SceneObject> aid_;
};

}  // namespace game

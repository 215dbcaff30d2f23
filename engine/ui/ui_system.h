#pragma once
// The user-interface system: routes pointer events to widgets, hit-tests, and
// draws the canvases and the label pass through the renderer.
//
// Pointer events are queued by whoever reads the devices (the app, replays,
// tests: pointer(id, position, down) and pointerMove) and dispatched in the
// frame's input step, in arrival order. Each goes to the topmost graphic under
// the pointer (highest canvas sorting order, then the one drawn last) and from
// there to the first object up the parents that handles it:
//   down  -> the down handler; the click and drag handlers are noted
//   move  -> past kDragThreshold (or at once for sliders) the drag starts; a
//            drag taken by another object than the pressed one cancels the press
//   up    -> the pressed object gets up; a click goes to the noted click handler
//            when the pointer is released over it; a drag ends
// Works headless: only drawing needs GL.

#include <map>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/system.h"
#include "engine/render/sprite_batch.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/font.h"
#include "engine/ui/rect.h"

namespace mp {

class Canvas;
class Graphic;
class Renderer;
class SceneObject;
class Component;

class UiSystem : public System, public RenderOverlay {
 public:
  /// Pixels a pointer must move before a drag starts.
  static constexpr float kDragThreshold = 10;

  /// With a renderer, canvases and labels are drawn by it.
  explicit UiSystem(Renderer* renderer = nullptr);
  ~UiSystem() override;
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  /// The most recently created live UI system, or nullptr.
  static UiSystem* instance();

  /// Queues a pointer going down or up at a screen position (pixels, origin bottom-left).
  void pointer(int id, Vec2 screenPos, bool down);
  /// Queues a pointer moving (held or hovering).
  void pointerMove(int id, Vec2 screenPos);
  /// Dispatches what is queued now (the input step does this every frame).
  void processEvents();
  /// Forgets held pointers, sending up to what they pressed (focus lost, scene change).
  void releaseAll();

  /// The topmost raycast-target graphic's object at a screen point, or nullptr.
  SceneObject* objectAt(Vec2 screen);
  /// Every raycast-target graphic at a point, topmost first.
  std::vector<Graphic*> raycastAll(Vec2 screen);
  /// Whether a pointer is held (id) or the point lies over any raycast target.
  bool isPointerOverUi(Vec2 screen) { return objectAt(screen) != nullptr; }
  bool pointerHeld(int id) const;

  void pollInput(Engine&) override { processEvents(); }
  void sceneUnloading(Engine&) override { releaseAll(); }
  void shutdown(Engine&) override { releaseAll(); }
  void drawCanvases(SpriteBatch& batch) override;
  void drawLabels(SpriteBatch& batch) override;

 private:
  struct Queued {
    int id;
    Vec2 pos;
    int kind;  ///< 0 up, 1 down, 2 move
  };
  struct PointerState {
    bool down = false;
    bool dragging = false;
    bool eligibleForClick = false;
    Vec2 pos{0}, pressPos{0};
    Ref<Component> press, click, drag;
  };
  struct Item {
    Graphic* graphic;
    int sort;
    int root;
    int seq;
    bool clipped;
    Rect clip;
  };
  /// Every graphic to draw, in draw order, into `items` (both lists cleared first).
  void collect(std::vector<Item>& items, std::vector<Canvas*>& roots);
  void down(int id, Vec2 pos);
  void move(int id, Vec2 pos);
  void up(int id, Vec2 pos);
  PointerEventData data(int id, const PointerState& s, Vec2 pos, Vec2 delta) const;

  Renderer* renderer_;
  std::vector<Queued> queue_;
  std::map<int, PointerState> pointers_;
  // Scratch kept between frames, so a steady frame allocates nothing.
  std::vector<Item> drawItems_;
  std::vector<Canvas*> roots_;
  TextLayout labelLayout_;
};

/// Screen rectangle (pixels, origin bottom-left) of a widget's element, layout
/// brought up to date first; false when the object has no RectTransform or is
/// not on a canvas. Replays aim clicks at its centre.
[[nodiscard]] bool screenRectOf(const SceneObject& object, Rect& out);

}  // namespace mp

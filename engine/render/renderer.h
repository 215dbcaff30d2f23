#pragma once
// The renderer: the window (or an offscreen surface) and the render step of the
// frame. Its render(engine), after the after-frame hooks:
//   1. visibility: every mesh renderer seen by a live camera (frustum, culling
//      mask, layer cull distance) gets onBecameVisible / onBecameInvisible on
//      its object's behaviours when that changes. Headless frames that draw
//      nothing only test renderers whose object has a behaviour to tell.
//   2. when drawing: each camera in depth order (sky, shadows, opaque, then
//      blended surfaces and particles back to front, image effects)
//   3. overlays' canvases, then the label pass (engine.runGuiPass), then the
//      overlays' labels, over everything
//   4. screenshots asked for in this frame are written; the frame is shown
// Headless runs draw nothing and create a GL context (offscreen) only when a
// screenshot is asked for; the label pass still runs every frame.
// Renderer outlives the engine it serves (systems outlive the engine).

#include <memory>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/system.h"
#include "engine/render/sprite_batch.h"

namespace mp {

class Window;
class Behaviour;
class Camera;
class MeshRenderer;
class ParticleSystem;
class SceneObject;

struct RendererConfig {
  bool headless = true;     ///< no window; offscreen GL on demand
  int width = 1280;         ///< pixels
  int height = 720;         ///< pixels
  bool fullScreen = false;
  bool keepWindow = false;  ///< the size was asked for: resolution requests set only the drawing size
  bool vsync = true;
  std::string title = "motorpool";
};

struct RenderStats {
  int drawCalls = 0;
  int objectsDrawn = 0;  ///< mesh renderers drawn (all cameras)
  int visible = 0;       ///< mesh renderers seen by a camera
  int shadowMapsDrawn = 0;  ///< shadow maps drawn afresh (a still scene keeps its maps)
};

namespace detail {
class RenderDevice;
}

class Renderer : public System {
 public:
  explicit Renderer(RendererConfig config = {});
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Writes a PNG of this frame's image at the end of its render step. Paths are
  /// used as given (the app decides them). The result is logged on failure.
  void requestScreenshot(std::string path);
  /// Creates the window or offscreen context now if needed; false (with the
  /// reason logged) when no GL 3.3 context can be made.
  [[nodiscard]] bool ensureContext();
  bool hasContext() const;
  /// Why ensureContext failed, empty otherwise.
  const std::string& contextError() const { return contextError_; }
  /// Draws every frame even headless (benchmarks, tests that read pixels).
  void setAlwaysDraw(bool on) { alwaysDraw_ = on; }
  /// RGBA8 pixels of the last drawn frame, bottom row first; false without one.
  [[nodiscard]] bool readLastFrame(std::vector<uint8_t>& rgba, int& width, int& height);
  const RenderStats& stats() const { return stats_; }
  /// Screenshots asked for that could not be written (each logged when it failed).
  int screenshotFailures() const { return screenshotFailures_; }
  Window* window() { return window_.get(); }

  void addOverlay(RenderOverlay* o);
  void removeOverlay(RenderOverlay* o);

  void render(Engine& engine) override;
  void shutdown(Engine& engine) override;

 private:
  void updateVisibility(bool drawing);
  bool drawFrame(Engine& engine);
  void writeScreenshots();

  // Per camera, the renderers it draws this frame (valid for this render step only).
  struct View {
    Camera* camera = nullptr;
    std::vector<MeshRenderer*> renderers;
  };
  // Scratch kept between frames, so a steady frame allocates nothing.
  std::vector<View> views_;
  size_t viewCount_ = 0;
  std::vector<Camera*> cameras_;
  std::vector<MeshRenderer*> renderers_;
  std::vector<char> seen_;
  std::vector<std::pair<Ref<SceneObject>, bool>> changes_;
  std::vector<ParticleSystem*> particles_;
  std::vector<Ref<MeshRenderer>> hiddenScratch_;
  std::vector<Ref<Behaviour>> listeners_;
  // The live renderers somebody listens to, in live order, while neither the
  // live list nor any object's hooks have changed since they were found.
  std::vector<Ref<MeshRenderer>> listened_;
  uint64_t listenedLive_ = ~uint64_t(0), listenedHooks_ = ~uint64_t(0);

  RendererConfig config_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<detail::RenderDevice> device_;
  std::unique_ptr<SpriteBatch> batch_;
  std::vector<RenderOverlay*> overlays_;
  std::vector<std::string> screenshots_;
  std::string contextError_;
  RenderStats stats_;
  bool alwaysDraw_ = false;
  bool drewThisFrame_ = false;
  bool contextFailed_ = false;
  int screenshotFailures_ = 0;
};

}  // namespace mp

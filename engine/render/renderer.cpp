/*
 * Runs one frame: culls mesh renderers for each camera, tells behaviours about changes in
 * visibility, then draws the views, the overlays and the GUI, and writes any queued screenshots.
 * render() drives it: updateVisibility() fills the views that drawFrame() hands to the device. A
 * headless renderer makes its GL context only when a frame has to be drawn, yet visibility and the
 * GUI pass still run without one. The window owns the context, so it is made before the device and
 * the batch and destroyed after them.
 */
#include "engine/render/renderer.h"

#include "engine/render/gl.h"
#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/output_file.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_device.h"
#include "engine/render/screen.h"
#include "engine/render/window.h"

namespace mp {

namespace {

// Six planes taken from the rows of a view-projection matrix, facing inwards: clip x >= -w becomes
// row 3 + row 0 >= 0, x <= w becomes row 3 - row 0 >= 0, and so on. They are not normalised, since
// only the sign of the distance is used.
struct Frustum {
  Vec4 planes[6];
  explicit Frustum(const Mat4& m) {
    auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
  }
  // Tests just the box corner furthest along each plane's normal: if that one is behind the plane,
  // the whole box is. The test errs towards visible, as a box near a frustum corner can be outside
  // without being wholly behind one plane.
  bool intersects(const Bounds& b) const {
    for (const Vec4& p : planes) {
      Vec3 n(p);
      Vec3 far(n.x >= 0 ? b.max.x : b.min.x, n.y >= 0 ? b.max.y : b.min.y, n.z >= 0 ? b.max.z : b.min.z);
      if (glm::dot(n, far) + p.w < 0) return false;
    }
    return true;
  }
};

// The behaviours are listed before any hook is called, because a hook may add or remove components
// while they are being walked. Each is looked up and checked again just before its call.
void notify(SceneObject& o, bool visible, std::vector<Ref<Behaviour>>& list) {
  list.clear();
  for (auto& c : o.components())
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) list.emplace_back(b);
  for (auto& r : list)
    if (Behaviour* b = r.get(); b && b->isActiveAndEnabled()) {
      if (visible) b->onBecameVisible();
      else b->onBecameInvisible();
    }
}

// Whether any behaviour on the object would hear of a change in visibility:
// read from the type's hook mask, since headless frames ask it of every renderer.
bool hasListener(const SceneObject& o) { return o.componentHooks() & kHookVisibility; }

}  // namespace

Renderer::Renderer(RendererConfig config) : config_(std::move(config)) {
  Screen::setWindowKept(config_.keepWindow);
  if (config_.headless) {
    Screen::setWindowed(false);
    Screen::setResolution(config_.width, config_.height, false);
  } else if (!ensureContext()) {
    Log::errorf("no window: {}", contextError_);
  }
}

// The device and the batch go while their context is current, and the window that holds it goes
// last.
Renderer::~Renderer() {
  if (window_) window_->makeCurrent();
  batch_.reset();
  device_.reset();
  window_.reset();
}

bool Renderer::hasContext() const { return bool(device_); }

// Makes the context on first use and only makes it current after that. A failure is remembered and
// not tried again, and contextError_ keeps the reason for later messages.
bool Renderer::ensureContext() {
  if (device_) {
    window_->makeCurrent();
    return true;
  }
  if (contextFailed_) return false;
  WindowConfig wc;
  wc.title = config_.title;
  wc.width = config_.headless ? Screen::width() : config_.width;
  wc.height = config_.headless ? Screen::height() : config_.height;
  wc.fullScreen = config_.fullScreen;
  wc.vsync = config_.vsync;
  wc.offscreen = config_.headless;
  window_ = Window::create(wc, contextError_);
  if (!window_) {
    contextFailed_ = true;
    return false;
  }
  device_ = std::make_unique<detail::RenderDevice>();
  if (!device_->init(contextError_)) {
    device_.reset();
    window_.reset();
    contextFailed_ = true;
    return false;
  }
  batch_ = std::make_unique<SpriteBatch>();
  return true;
}

void Renderer::requestScreenshot(std::string path) { screenshots_.push_back(std::move(path)); }

// An overlay added twice is still drawn once. Only the pointer is kept, so an overlay must be
// removed before it is destroyed.
void Renderer::addOverlay(RenderOverlay* o) {
  if (std::find(overlays_.begin(), overlays_.end(), o) == overlays_.end()) overlays_.push_back(o);
}
void Renderer::removeOverlay(RenderOverlay* o) { std::erase(overlays_, o); }

void Renderer::updateVisibility(bool drawing) {
  Camera::collectCameras(cameras_);
  renderers_.clear();
  if (drawing) {
    for (auto& r : MeshRenderer::liveRenderers())
      if (MeshRenderer* m = r.get()) renderers_.push_back(m);
  } else {
    // Nothing is drawn: only the renderers somebody listens to have anything to find out.
    if (listenedLive_ != MeshRenderer::liveChanges() || listenedHooks_ != SceneObject::hookGrowth()) {
      listened_.clear();
      for (auto& r : MeshRenderer::liveRenderers())
        if (MeshRenderer* m = r.get(); m && hasListener(m->object())) listened_.push_back(r);
      listenedLive_ = MeshRenderer::liveChanges();
      listenedHooks_ = SceneObject::hookGrowth();
    }
    for (auto& r : listened_)
      if (MeshRenderer* m = r.get()) renderers_.push_back(m);
  }
  // Runs parallel to renderers_: seen_[i] is set once any camera sees renderers_[i].
  seen_.assign(renderers_.size(), 0);
  // Grows but never shrinks, so the views' own vectors keep their storage between frames;
  // viewCount_ tells how many are in use.
  if (views_.size() < cameras_.size()) views_.resize(cameras_.size());
  viewCount_ = cameras_.size();
  for (size_t ci = 0; ci < cameras_.size(); ++ci) {
    Camera* cam = cameras_[ci];
    View& v = views_[ci];
    v.camera = cam;
    v.renderers.clear();
    // A camera with an empty depth range or viewport keeps an empty list, but its view still
    // counts and is still passed to drawCamera().
    if (!(cam->farClipPlane > cam->nearClipPlane && cam->rect.z > 0 && cam->rect.w > 0)) continue;
    Frustum f(cam->projectionMatrix() * cam->viewMatrix());
    Vec3 pos = cam->object().position(), fwd = cam->object().forward();
    for (size_t i = 0; i < renderers_.size(); ++i) {
      MeshRenderer* r = renderers_[i];
      int layer = r->object().layer();
      // The mask keeps the shift within 0 to 31, so layer 33 tests bit 1.
      if (!((uint32_t(cam->cullingMask) >> uint32_t(layer & 31)) & 1u)) continue;
      const Bounds& b = r->worldBounds();
      Vec3 c = b.center();
      // Measured to the centre of the bounds, either straight or along the view direction: a
      // centre 30 m ahead and 40 m to the side is 50 m away by the first and 30 m by the second.
      float dist = cam->layerCullSpherical ? glm::length(c - pos) : glm::dot(c - pos, fwd);
      if (dist > cam->effectiveCullDistance(layer)) continue;
      if (!f.intersects(b)) continue;
      v.renderers.push_back(r);
      seen_[i] = 1;
    }
    // Counts views, not objects: a renderer seen by two cameras adds two.
    stats_.visible += int(v.renderers.size());
  }
  // Hooks may create and destroy objects: note the changes first, then call.
  changes_.clear();
  for (size_t i = 0; i < renderers_.size(); ++i) {
    if (bool(seen_[i]) != renderers_[i]->isVisible()) {
      renderers_[i]->setVisible(seen_[i]);
      changes_.emplace_back(&renderers_[i]->object(), bool(seen_[i]));
    }
  }
  // Renderers switched off while visible still owe their behaviours an invisible call. Those
  // enabled again since, or already marked invisible by the loop above, are passed over so that
  // none is told twice.
  MeshRenderer::takeDisabledWhileVisible(hiddenScratch_);
  for (auto& r : hiddenScratch_) {
    MeshRenderer* m = r.get();
    if (!m || m->object().destroying() || m->isActiveAndEnabled() || !m->isVisible()) continue;
    m->setVisible(false);
    changes_.emplace_back(&m->object(), false);
  }
  for (auto& [o, visible] : changes_)
    if (SceneObject* obj = o.get(); obj && !obj->destroying()) notify(*obj, visible, listeners_);
}

void Renderer::render(Engine& engine) {
  stats_ = {};
  drewThisFrame_ = false;
  // A headless frame is drawn only for a pending screenshot or when drawing is forced; otherwise
  // the test below stops before ensureContext() and no context is made.
  bool wanted = !screenshots_.empty() || alwaysDraw_ || !config_.headless;
  updateVisibility(wanted);
  if (!wanted || !ensureContext() || !drawFrame(engine)) {
    // drawFrame() fails only before its own GUI pass, so the GUI runs exactly once per frame on
    // either path.
    engine.runGuiPass();
    if (!screenshots_.empty()) {
      for (auto& p : screenshots_)
        Log::errorf("screenshot \"{}\" not written: {}", p, contextError_.empty() ? "the frame was not drawn" : contextError_);
      screenshotFailures_ += int(screenshots_.size());
      screenshots_.clear();
    }
  }
  // The views hold raw camera and renderer pointers, good for this frame only.
  viewCount_ = 0;
}

bool Renderer::drawFrame(Engine& engine) {
  window_->makeCurrent();
  // Screen requests are applied before the size is read, so the targets below are made for the new
  // size.
  window_->applyScreenRequests();
  int w = Screen::width(), h = Screen::height();
  device_->resetCounters();
  if (!device_->beginFrame(w, h)) {
    contextError_ = "render targets could not be made";
    return false;
  }
  ParticleSystem::collectSystems(particles_);
  int mapsBefore = device_->shadowMapsDrawn();
  for (size_t i = 0; i < viewCount_; ++i) {
    device_->drawCamera(*views_[i].camera, views_[i].renderers, particles_);
    stats_.objectsDrawn += int(views_[i].renderers.size());
  }
  // The device counts maps over its whole life and resetCounters() leaves that count alone, hence
  // the difference.
  stats_.shadowMapsDrawn = device_->shadowMapsDrawn() - mapsBefore;
  // Edges are smoothed at every level in a window, as the frame is shown: the
  // present draw does it, and the interface is drawn over the window after it,
  // so smoothing costs no pass of its own and never softens text. A frame that
  // is read back (a screenshot) is smoothed by the pass, before its interface,
  // as a window shows it; a frame neither shown nor read has the pass at the
  // levels that ask for it.
  const bool shown = !window_->offscreen();
  const bool smoothShown = shown && screenshots_.empty();
  device_->endScene(cameras_, !smoothShown && (!screenshots_.empty() || QualitySettings::current().postAntiAliasing));
  int dw = w, dh = h;
  if (shown) window_->drawableSize(dw, dh);
  // Leaves the window's framebuffer bound, so the overlays below land on the window itself. In the
  // other case they go into the frame's image, which is presented after them.
  if (smoothShown) device_->present(dw, dh, true);

  batch_->begin(w, h);
  for (auto* o : overlays_) o->drawCanvases(*batch_);
  batch_->flush();
  engine.runGuiPass();
  for (auto* o : overlays_) o->drawLabels(*batch_);
  batch_->flush();
  stats_.drawCalls = device_->drawCalls() + batch_->drawCalls();
  // Has to be set before writeScreenshots(), because readLastFrame() refuses while it is false.
  drewThisFrame_ = true;

  writeScreenshots();
  if (shown) {
    if (!smoothShown) device_->present(dw, dh);
    window_->swap();
  }
  return true;
}

// Gives tightly packed RGBA with the bottom row first. The outputs are left untouched when it
// returns false.
bool Renderer::readLastFrame(std::vector<uint8_t>& rgba, int& width, int& height) {
  if (!drewThisFrame_ || !device_) return false;
  window_->makeCurrent();
  const auto& t = device_->finalTarget();
  width = t.width;
  height = t.height;
  rgba.resize(size_t(width) * size_t(height) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // The image is opaque: alpha written by blending is not part of the picture.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return true;
}

void Renderer::writeScreenshots() {
  if (screenshots_.empty()) return;
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  if (!readLastFrame(px, w, h)) {
    for (auto& path : screenshots_) Log::errorf("screenshot \"{}\" not written: the frame could not be read", path);
    screenshotFailures_ += int(screenshots_.size());
    screenshots_.clear();
    return;
  }
  // GL rows are bottom-up, PNG rows top-down: turned here, as the writer's own
  // flip flag is process-wide.
  size_t row = size_t(w) * 4;
  // Swaps rows from both ends inwards; with five rows, 0 and 4 then 1 and 3 change places and the
  // middle one stays.
  for (size_t y = 0; y < size_t(h) / 2; ++y)
    std::swap_ranges(px.begin() + std::ptrdiff_t(y * row), px.begin() + std::ptrdiff_t((y + 1) * row),
                     px.begin() + std::ptrdiff_t((size_t(h) - 1 - y) * row));
  for (auto& path : screenshots_) {
    // Written through our own file, so a full device or a failed close is seen,
    // and under a temporary name, so a failed write leaves no partial image.
    const std::string temporary = outputTemporaryPath(path);
    // The "x" makes opening fail if the temporary file already exists. When the temporary name is
    // the path itself, an existing image may be overwritten, so it is left out.
    FILE* f = std::fopen(temporary.c_str(), temporary == path ? "wb" : "wbx");
    if (!f) {
      Log::errorf("screenshot \"{}\" not written: {}", path, std::strerror(errno));
      ++screenshotFailures_;
      continue;
    }
    struct Sink {
      FILE* f;
      bool ok = true;
    } sink{f};
    // The PNG writer takes no result from this callback, so a short write is remembered in the
    // sink and the remaining chunks are dropped.
    auto put = [](void* ctx, void* data, int size) {
      auto* s = static_cast<Sink*>(ctx);
      if (s->ok && std::fwrite(data, 1, size_t(size), s->f) != size_t(size)) s->ok = false;
    };
    bool ok = stbi_write_png_to_func(put, &sink, w, h, 4, px.data(), w * 4) && sink.ok;
    // Saved before fclose(), which may change errno. Closing flushes buffered data, so a full disk
    // may show up only there, but an earlier error is the one kept.
    int err = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
      ok = false;
      err = errno;
    }
    std::string why;
    if (!ok) {
      discardOutput(temporary, path);
      Log::errorf("screenshot \"{}\" not written: {}", path, err ? std::strerror(err) : "the image could not be encoded");
      ++screenshotFailures_;
    } else if (!commitOutput(temporary, path, why)) {
      Log::errorf("screenshot \"{}\" not written: {}", path, why);
      ++screenshotFailures_;
    }
  }
  // Failed requests are dropped as well: they are logged and counted, not tried again next frame.
  screenshots_.clear();
}

// Nothing to do here, as the GL objects are released by the destructor.
void Renderer::shutdown(Engine&) {}

}  // namespace mp

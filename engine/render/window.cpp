#include "engine/render/window.h"

#include <SDL.h>
#ifndef __EMSCRIPTEN__
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <malloc.h>
#endif

#include "engine/render/gl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"
#include "engine/render/gpu_tag.h"
#include "engine/render/screen.h"

namespace mp {

namespace {
uint64_t gSerial = 0;

// A software rasteriser allocates each draw's vertex outputs on the heap and
// frees them after it. glibc gives the freed top of the heap back to the kernel
// past 128 KiB and faults it in again zeroed for the next draw: hundreds of
// times a frame, a fifth of its time. Keep up to 64 MiB of it instead.
void keepHeapTopForSoftwareGl() {
#ifndef __EMSCRIPTEN__
  static bool done = false;
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (done || !r || !(std::strstr(r, "llvmpipe") || std::strstr(r, "softpipe"))) return;
  done = true;
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // fixed once the others are set: keep large outputs on the heap too
#endif
}

// Whether a full-screen switch can happen. On X11 it is the window manager that
// grants it, and SDL waits up to 100 ms for the answer, on entering and again
// on leaving at exit; with no manager running (a bare X server, a virtual
// display) nobody answers and the window stays as it was. A manager announces
// itself with a _NET_SUPPORTING_WM_CHECK window on the root.
bool canGoFullScreen([[maybe_unused]] SDL_Window* window) {
#ifdef __EMSCRIPTEN__
  return true;  // the browser grants it (after a gesture) or says no itself
#else
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* d = info.info.x11.display;
  Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  auto managerWindow = [&](::Window of) -> ::Window {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window w = 0;
    if (XGetWindowProperty(d, of, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1 && data)
      w = *reinterpret_cast<::Window*>(data);
    if (data) XFree(data);
    return w;
  };
  // A manager that has gone leaves the root's property behind: its own window says so only while it runs.
  // Asking a window that no longer exists is an X error, which by default ends the process: ignore it here.
  XSync(d, False);
  auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  ::Window wm = managerWindow(DefaultRootWindow(d));
  const bool running = wm != 0 && managerWindow(wm) == wm;
  XSync(d, False);
  XSetErrorHandler(previous);
  return running;
#endif
}

bool hasDisplay() {
#ifdef __EMSCRIPTEN__
  return true;  // the page's canvas
#endif
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// Starts SDL video with the offscreen driver when wanted; a video system that
// is already up (another window, input) is used as it is.
bool startVideo(bool offscreen, std::string& error) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
#ifdef __EMSCRIPTEN__
  offscreen = false;  // the page's canvas is the only surface; a headless run draws there when asked
#endif
  if (offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("SDL video (") + (offscreen ? "offscreen" : "default") + " driver): " + SDL_GetError();
    return false;
  }
  return true;
}
}  // namespace

std::unique_ptr<Window> Window::create(const WindowConfig& config, std::string& error) {
  std::unique_ptr<Window> w(new Window());
  w->offscreen_ = config.offscreen || !hasDisplay();
  if (!startVideo(w->offscreen_, error)) return nullptr;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::strcmp(driver, "offscreen") == 0) w->offscreen_ = true;

#ifdef __EMSCRIPTEN__
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);  // WebGL 2
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // drawing goes to our own targets
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (w->offscreen_) flags |= SDL_WINDOW_HIDDEN;
  else flags |= SDL_WINDOW_RESIZABLE;
  if (config.fullScreen && !w->offscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  int width = std::max(config.width, 1), height = std::max(config.height, 1);
  SDL_Rect usable;
  if (!w->offscreen_ && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
      (width > usable.w || height > usable.h)) {
    // A window larger than the screen hides its own edges: shrink it, keeping its shape.
    const double s = std::min(double(usable.w) / width, double(usable.h) / height);
    width = std::max(1, int(width * s));
    height = std::max(1, int(height * s));
  }
  w->window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!w->window_) {
    error = std::string("SDL window: ") + SDL_GetError();
    return nullptr;
  }
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) {
    error = std::string("OpenGL 3.3 core context: ") + SDL_GetError();
    SDL_DestroyWindow(w->window_);
    w->window_ = nullptr;
    return nullptr;
  }
#ifndef __EMSCRIPTEN__
  if (epoxy_gl_version() < 33) {
    error = "OpenGL 3.3 is needed, the driver offers " + std::to_string(epoxy_gl_version() / 10) + "." +
            std::to_string(epoxy_gl_version() % 10);
    SDL_GL_DeleteContext(w->context_);
    SDL_DestroyWindow(w->window_);
    w->context_ = nullptr;
    w->window_ = nullptr;
    return nullptr;
  }
#endif
  w->serial_ = ++gSerial;
  w->makeCurrent();
  keepHeapTopForSoftwareGl();
  w->setVsync(config.vsync && !w->offscreen_);
  if (!w->offscreen_) {
    Screen::setWindowed(true);
    int dw, dh;
    w->drawableSize(dw, dh);
    Screen::setActualSize(dw, dh, config.fullScreen);
  }
  return w;
}

Window::~Window() {
  if (detail::currentContextSerial() == serial_) detail::setCurrentContextSerial(0);
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  if (!offscreen_) Screen::setWindowed(false);
}

void Window::makeCurrent() {
  SDL_GL_MakeCurrent(window_, context_);
  detail::setCurrentContextSerial(serial_);
}

void Window::swap() {
  if (!offscreen_) SDL_GL_SwapWindow(window_);
}

void Window::setTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void Window::setVsync(bool on) {
  if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0 && on) Log::infof("vsync unavailable: {}", SDL_GetError());
}

void Window::drawableSize(int& w, int& h) const { SDL_GL_GetDrawableSize(window_, &w, &h); }

void Window::applyScreenRequests() {
  if (offscreen_) return;
  Screen::Request r;
  if (!Screen::takeRequest(r)) return;
  // Full screen keeps the desktop mode; the drawing size is already set (see Screen) and is scaled to it.
  if (!r.fullScreen || canGoFullScreen(window_)) SDL_SetWindowFullscreen(window_, r.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (!r.fullScreen) SDL_SetWindowSize(window_, r.width, r.height);
  int w, h;
  drawableSize(w, h);
  Screen::setActualSize(w, h, (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0);
}

bool Window::processEvent(const SDL_Event& e) {
  if (e.type != SDL_WINDOWEVENT || e.window.windowID != SDL_GetWindowID(window_)) return false;
  if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
    int w, h;
    drawableSize(w, h);
    Screen::setActualSize(w, h, Screen::fullScreen());
  }
  return true;
}

void Window::toDrawingPixels(SDL_Event& e) const {
  int pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &pw, &ph);
  if (pw <= 0 || ph <= 0) return;
  // Mouse events come in window points; the drawing may be smaller (a resolution) or larger (high density).
  const double sx = double(Screen::width()) / pw, sy = double(Screen::height()) / ph;
  auto map = [](Sint32& v, double s) { v = Sint32(std::lround(v * s)); };
  if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
    map(e.button.x, sx);
    map(e.button.y, sy);
  } else if (e.type == SDL_MOUSEMOTION) {
    map(e.motion.x, sx);
    map(e.motion.y, sy);
    map(e.motion.xrel, sx);
    map(e.motion.yrel, sy);
  }
}

}  // namespace mp

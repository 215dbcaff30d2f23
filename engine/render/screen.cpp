/*
 * Holds the window's size and an optional requested short side in one shared State, and derives
 * the drawing size from them through fit; whatever changes either one calls refit. With a window
 * attached, setResolution leaves the window's own size and mode to a pending request, which
 * takeRequest hands over once, and setActualSize reports what came of it. Without a window,
 * setResolution stores the size and mode directly.
 */
#include "engine/render/screen.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace mp {

namespace {
struct State {
  int windowW = 1280, windowH = 720;
  int shortSide = 0;  ///< of the drawing; 0 = the window's own size
  int width = 1280, height = 720;
  bool fullScreen = false;
  bool windowed = false;
  bool kept = false;
  bool pending = false;
  // Only meaningful while pending is true. There is one slot, so a newer request replaces one not
  // yet taken.
  Screen::Request request;
};
State& state() {
  static State s;
  return s;
}
void refit() {
  auto& s = state();
  Screen::fit(s.windowW, s.windowH, s.shortSide, s.width, s.height);
}
}  // namespace

int Screen::width() { return state().width; }
int Screen::height() { return state().height; }
int Screen::windowWidth() { return state().windowW; }
int Screen::windowHeight() { return state().windowH; }
bool Screen::fullScreen() { return state().fullScreen; }

void Screen::fit(int windowW, int windowH, int shortSide, int& outW, int& outH) {
  windowW = std::max(windowW, 1);
  windowH = std::max(windowH, 1);
  const int windowShort = std::min(windowW, windowH);
  // More pixels than the window shows would cost memory and be thrown away.
  if (shortSide <= 0 || shortSide >= windowShort) {
    outW = windowW;
    outH = windowH;
    return;
  }
  // A 1920 x 1080 window with a short side of 720 gives a scale of 2/3 and a drawing of 1280 x
  // 720; turned to 1080 x 1920 it gives 720 x 1280.
  const double scale = double(shortSide) / double(windowShort);
  // The short side is returned exactly rather than scaled and rounded; the long side of an
  // extremely thin window still gets at least one pixel.
  auto side = [&](int window) { return window == windowShort ? shortSide : std::max(1, int(std::lround(window * scale))); };
  outW = side(windowW);
  outH = windowW == windowH ? shortSide : side(windowH);
}

void Screen::setResolution(int width, int height, bool fullScreen) {
  if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize) {
    Log::warnf("Screen::setResolution({}, {}): sizes must lie in 1..{}; the resolution is unchanged", width, height,
               kMaxSize);
    return;
  }
  auto& s = state();
  if (fullScreen) {
    s.shortSide = std::min(width, height);
    // With a window, the mode is left alone here and changes only when setActualSize reports it.
    if (!s.windowed) s.fullScreen = true;
  } else {
    // Drops an earlier full-screen request's short side, so refit draws at the window's size
    // again.
    s.shortSide = 0;
    if (!s.windowed) {
      s.windowW = width;
      s.windowH = height;
      s.fullScreen = false;
    }
  }
  // Runs for a kept window too, so the drawing size changes even when no request is queued.
  refit();
  if (s.windowed && !s.kept) {
    s.request = {width, height, fullScreen};
    s.pending = true;
  }
}

bool Screen::takeRequest(Request& out) {
  auto& s = state();
  if (!s.pending) return false;
  s.pending = false;
  out = s.request;
  return true;
}

void Screen::setActualSize(int width, int height, bool fullScreen) {
  auto& s = state();
  // Zero or negative sizes become 1, so the stored size can be divided by.
  s.windowW = width > 0 ? width : 1;
  s.windowH = height > 0 ? height : 1;
  s.fullScreen = fullScreen;
  refit();
}

void Screen::setWindowed(bool windowed) {
  state().windowed = windowed;
  // Without a window nobody would take the request, and a window attached later would apply a
  // stale one.
  if (!windowed) state().pending = false;
}

void Screen::setWindowKept(bool kept) {
  state().kept = kept;
  if (kept) state().pending = false;
}

}  // namespace mp

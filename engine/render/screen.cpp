/*
 * Keeps the screen size in one process-wide state and routes resolution requests. Without a window
 * they apply at once; with one they wait until takeRequest hands them over, and setActualSize then
 * records the real size.
 */
#include "engine/render/screen.h"

#include "engine/core/log.h"

namespace mp {

namespace {
struct State {
  int width = 1280, height = 720;
  bool fullScreen = false;
  bool windowed = false;
  bool pending = false;
  Screen::Request request;
};
State& state() {
  static State s;
  return s;
}
}  // namespace

int Screen::width() { return state().width; }
int Screen::height() { return state().height; }
bool Screen::fullScreen() { return state().fullScreen; }

void Screen::setResolution(int width, int height, bool fullScreen) {
  if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize) {
    Log::warnf("Screen::setResolution({}, {}): sizes must lie in 1..{}; the resolution is unchanged", width, height,
               kMaxSize);
    return;
  }
  auto& s = state();
  if (!s.windowed) {
    s.width = width;
    s.height = height;
    s.fullScreen = fullScreen;
    return;
  }
  // One slot only: asking for 800 x 600 and then 1024 x 768 before the window looks leaves just
  // the second.
  s.request = {width, height, fullScreen};
  s.pending = true;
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
  // A reported size of zero becomes 1, so width and height stay positive.
  s.width = width > 0 ? width : 1;
  s.height = height > 0 ? height : 1;
  s.fullScreen = fullScreen;
}

void Screen::setWindowed(bool windowed) {
  state().windowed = windowed;
  if (!windowed) state().pending = false;
}

}  // namespace mp

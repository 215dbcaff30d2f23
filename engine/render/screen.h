#pragma once
// The screen: the size of what is drawn, in pixels, and whether it fills the
// display. Headless runs have a virtual screen (1280 x 720 unless set); a window
// reports its drawable size here and applies requested resolutions.

namespace mp {

class Screen {
 public:
  /// Current drawable width and height, pixels.
  static int width();
  static int height();
  static bool fullScreen();
  /// Asks for a resolution. Sizes outside 1..kMaxSize are refused with a warning.
  /// A window applies the request at its next frame; without one it takes effect at once.
  static void setResolution(int width, int height, bool fullScreen);

  /// Largest accepted width or height, pixels.
  static constexpr int kMaxSize = 16384;

  // Window side.
  struct Request {
    int width = 0, height = 0;
    bool fullScreen = false;
  };
  /// Takes a pending request, if any (the window applies it).
  static bool takeRequest(Request& out);
  /// The window reports its real drawable size.
  static void setActualSize(int width, int height, bool fullScreen);
  /// Whether a window applies requests (otherwise requests apply at once).
  static void setWindowed(bool windowed);
};

}  // namespace mp

#pragma once
// The screen: the size of what is drawn, in pixels, and whether it fills the
// display. Two sizes: the window's (its drawable pixels, or a headless run's
// virtual screen, 1280 x 720 unless set) and the drawing size, which render
// targets, cameras and canvases use.
//
// A full-screen resolution request sets the drawing size's short side only (a
// 1280 x 720 request draws 720 pixels on the short side, never more than the
// window has); its long side follows the window's own shape, so a picture is
// never stretched, whatever the display. A windowed request sizes the window
// itself and draws at the window's size. The window reports live size and
// orientation changes and the drawing size follows them.

namespace mp {

class Screen {
 public:
  /// Current drawing width and height, pixels.
  static int width();
  static int height();
  /// The window's drawable size (a headless run's virtual screen), pixels.
  static int windowWidth();
  static int windowHeight();
  static bool fullScreen();
  /// Asks for a resolution. Sizes outside 1..kMaxSize are refused with a warning.
  /// The drawing size changes at once; a window applies the rest at its next frame.
  static void setResolution(int width, int height, bool fullScreen);

  /// Largest accepted width or height, pixels.
  static constexpr int kMaxSize = 16384;

  /// The drawing size for a window of w x h and a resolution whose short side is
  /// `shortSide` (0: the window's own size). Each side at least 1.
  static void fit(int windowW, int windowH, int shortSide, int& outW, int& outH);

  // Window side.
  struct Request {
    int width = 0, height = 0;
    bool fullScreen = false;
  };
  /// Takes a pending request, if any (the window applies it).
  static bool takeRequest(Request& out);
  /// The window reports its real drawable size (after a request, a resize, a turn of the device).
  static void setActualSize(int width, int height, bool fullScreen);
  /// Whether a window applies requests (otherwise requests apply at once).
  static void setWindowed(bool windowed);
  /// A window whose size was given on the command line keeps it: requests then
  /// set only the drawing size, never the window's size or mode.
  static void setWindowKept(bool kept);
};

}  // namespace mp

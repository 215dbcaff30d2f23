#pragma once
// The window and its OpenGL 3.3 core context (SDL2, loaded through libepoxy).
// Offscreen (SDL's "offscreen" video driver over EGL) when asked, or when there
// is no display; then nothing is shown but everything draws the same.
// Resolution requests from Screen are applied in applyScreenRequests.

#include <memory>
#include <string>

union SDL_Event;
struct SDL_Window;

namespace mp {

struct WindowConfig {
  std::string title = "motorpool";
  int width = 1280;   ///< pixels
  int height = 720;   ///< pixels
  bool fullScreen = false;
  bool vsync = true;
  bool offscreen = false;  ///< force the offscreen driver (headless)
};

class Window {
 public:
  /// A window with a current GL 3.3 core context, or nullptr with `error` set.
  static std::unique_ptr<Window> create(const WindowConfig& config, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool offscreen() const { return offscreen_; }
  void makeCurrent();
  void swap();
  void setTitle(const std::string& title);
  void setVsync(bool on);
  /// Applies pending Screen::setResolution requests and reports the size to Screen.
  void applyScreenRequests();
  /// Handles window events (resize, size change); true when it was one.
  bool processEvent(const SDL_Event& e);
  /// Rewrites a mouse event's position from window points into drawing pixels (Screen's size).
  void toDrawingPixels(SDL_Event& e) const;
  /// Drawable size in pixels.
  void drawableSize(int& w, int& h) const;
  /// Serial of this window's context (see gpu_tag.h).
  uint64_t contextSerial() const { return serial_; }
  SDL_Window* sdlWindow() const { return window_; }

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool offscreen_ = false;
  uint64_t serial_ = 0;
};

}  // namespace mp

// A resizable SDL2 window that shows the 640 x 480 screen and turns the
// user's keys, pointer and buttons into machine events.
//
// The picture is scaled by whole numbers with the aspect kept (black borders),
// the pointer is drawn over it as a classic arrow, the system pointer is hidden
// over the window, which is never smaller than the screen. F11 and Alt+Enter
// toggle fullscreen here and never reach the program. Closing the window is a quit request
// (machine::request_quit). Call everything from the thread that created the window.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machines/common/redraw_rows.h"
#include "machines/desktop/kept_screen.h"

namespace desktop {

// The DOS code of a key that produces no text (Enter, Escape, F1, the arrows,
// ...), or 0 when the key arrives as text or has no code.
int dos_code_of_key(SDL_Keycode key, uint16_t modifiers);

class Window {
 public:
  // Opens the window at scale times 640 x 480 (0: the largest whole scale that
  // fits nine tenths of the screen); nullptr with SDL's reason on failure.
  static std::unique_ptr<Window> open(std::string& error, int scale = 0);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void present(const machine::FrameView& frame);

  // Takes one SDL event. True when it became a machine event in out. Window
  // events (resize, expose, fullscreen keys, close) are handled here.
  bool translate(const SDL_Event& event, machine::Event& out);

  // Typed text can hold several characters: the ones after the first wait here.
  bool take_pending(machine::Event& out);

  // Drains SDL's queue until one event becomes a machine event.
  bool poll(machine::Event& out);

  // The display's refresh period, 16667 when unknown.
  uint64_t refresh_interval_us() const;

  // Fullscreen through the window manager where one runs; without one the
  // window itself covers the display. Leaving restores the size and place.
  void toggle_fullscreen();
  bool fullscreen() const { return fullscreen_; }
  uint32_t id() const;
  SDL_Window* sdl_window() const { return window_; }

 private:
  Window() = default;
  void redraw();
  void output_size(int& width, int& height) const;
  void pointer_position(int wx, int wy, machine::Event& out) const;

  SDL_Window* window_ = nullptr;
  // Either a picture the window keeps (where SDL would render in software)...
  std::unique_ptr<KeptScreen> kept_screen_;
  // ... or a renderer and a texture that keeps the picture.
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  common::RedrawRows texture_rows_;
  std::vector<uint32_t> argb_;  // only where the texture cannot be locked
  std::deque<int> pending_keys_;
  bool video_started_ = false;
  bool fullscreen_ = false;
  bool covering_ = false;  // fullscreen by covering the display (no window manager)
  SDL_Rect restore_{0, 0, machine::screen_width, machine::screen_height};
};

}  // namespace desktop

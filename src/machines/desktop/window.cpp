/*
 * Opens the SDL window, shows frames in it and turns SDL events into machine events. open settles
 * on one of two ways to draw, which then holds for the window's life: a KeptScreen that keeps its
 * own picture, or a renderer with a streaming texture. present and redraw branch on kept_screen_
 * for this. Input flows from poll through translate; text that yields several keys waits in
 * pending_keys_, which poll empties before it asks SDL for more. Quit requests bypass the returned
 * events and go straight to machine::request_quit.
 */
#include "machines/desktop/window.h"

#include <algorithm>
#include <cstring>

#include "machines/common/dos_keys.h"
#include "machines/common/placement.h"
#include "machines/common/render_frame.h"
#include "machines/desktop/renderer_choice.h"
#include "machines/desktop/surface_screen.h"
#include "machines/desktop/window_manager.h"
#include "machines/desktop/x_image_screen.h"

namespace desktop {

namespace {

constexpr int W = machine::screen_width;
constexpr int H = machine::screen_height;

struct KeyName {
  SDL_Keycode sdl;
  common::HostKey key;
};

// Holds the keys that produce no text. Letters and digits come through SDL_TEXTINPUT instead and
// would count twice if listed here; F11 is left out because translate uses it for fullscreen.
constexpr KeyName key_names[] = {
    {SDLK_RETURN, common::HostKey::enter},
    {SDLK_KP_ENTER, common::HostKey::enter},
    {SDLK_ESCAPE, common::HostKey::escape},
    {SDLK_BACKSPACE, common::HostKey::backspace},
    {SDLK_TAB, common::HostKey::tab},
    {SDLK_UP, common::HostKey::up},
    {SDLK_DOWN, common::HostKey::down},
    {SDLK_LEFT, common::HostKey::left},
    {SDLK_RIGHT, common::HostKey::right},
    {SDLK_HOME, common::HostKey::home},
    {SDLK_END, common::HostKey::end},
    {SDLK_PAGEUP, common::HostKey::page_up},
    {SDLK_PAGEDOWN, common::HostKey::page_down},
    {SDLK_INSERT, common::HostKey::insert},
    {SDLK_DELETE, common::HostKey::delete_key},
    {SDLK_F1, common::HostKey::f1},
    {SDLK_F2, common::HostKey::f2},
    {SDLK_F3, common::HostKey::f3},
    {SDLK_F4, common::HostKey::f4},
    {SDLK_F5, common::HostKey::f5},
    {SDLK_F6, common::HostKey::f6},
    {SDLK_F7, common::HostKey::f7},
    {SDLK_F8, common::HostKey::f8},
    {SDLK_F9, common::HostKey::f9},
    {SDLK_F10, common::HostKey::f10},
    {SDLK_F12, common::HostKey::f12},
};

}  // namespace

// Returns 0 for a key not in the table. Either Ctrl key counts, since KMOD_CTRL covers both.
int dos_code_of_key(SDL_Keycode key, uint16_t modifiers) {
  for (const KeyName& name : key_names)
    if (name.sdl == key) return common::dos_code(name.key, (modifiers & KMOD_CTRL) != 0);
  return 0;
}

std::unique_ptr<Window> Window::open(std::string& error, int scale) {
  // Each early return below destroys this half-built window, and the destructor tests each part
  // before freeing it.
  std::unique_ptr<Window> w(new Window());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  // Set only after success, so the destructor's SDL_QuitSubSystem matches one successful start.
  w->video_started_ = true;

  SDL_Rect usable;
  // Takes the largest whole scale that fits in nine tenths of the usable desktop. For a 640 x 480
  // screen on 2560 x 1400, 2304 / 640 gives 3 and 1260 / 480 gives 2, so the scale is 2. It stays
  // 1 when the bounds are unknown or too small.
  if (scale <= 0) {
    scale = 1;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
      scale = std::max(1, std::min((usable.w * 9 / 10) / W, (usable.h * 9 / 10) / H));
  }
  w->window_ = SDL_CreateWindow("TORMELD", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, W * scale,
                                H * scale, SDL_WINDOW_RESIZABLE);
  if (w->window_ == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  // Smaller, the 8 x 8 text would shrink below readable.
  SDL_SetWindowMinimumSize(w->window_, W, H);
  bool software = false;
  w->renderer_ = create_renderer(w->window_, software);
  if (software || (w->renderer_ != nullptr && draws_in_software(w->renderer_))) {
    // The software renderer would convert, scale and send the whole window at
    // every present: the window keeps its picture and gets only what changed,
    // from the X server's own copy where it can, else from its surface.
    if (w->renderer_ != nullptr) SDL_DestroyRenderer(w->renderer_);
    // Cleared because the code below and the destructor take a non-null renderer_ as one in use.
    w->renderer_ = nullptr;
    w->kept_screen_ = XImageScreen::open(w->window_);
    if (w->kept_screen_ == nullptr) w->kept_screen_ = SurfaceScreen::open(w->window_);
    // The last resort, when neither kept screen can work with this window.
    if (w->kept_screen_ == nullptr) w->renderer_ = create_software_renderer(w->window_);
  }
  if (w->kept_screen_ == nullptr && w->renderer_ == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  if (w->renderer_ != nullptr) {
    // SDL reads this hint when a texture is created, so it has to come before SDL_CreateTexture.
    // "nearest" keeps the enlarged pixels sharp.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    w->texture_ = SDL_CreateTexture(w->renderer_, texture_format(w->window_, w->renderer_),
                                    SDL_TEXTUREACCESS_STREAMING, W, H);
    if (w->texture_ == nullptr) {
      error = SDL_GetError();
      return nullptr;
    }
    // A new texture's contents are undefined, and the redraw at the end of open shows it before
    // any frame has come.
    const std::vector<uint32_t> black(static_cast<std::size_t>(W) * H, 0xFF000000u);
    SDL_UpdateTexture(w->texture_, nullptr, black.data(), W * static_cast<int>(sizeof(uint32_t)));
  }
  SDL_ShowCursor(SDL_DISABLE);
  // Makes SDL send the SDL_TEXTINPUT events that translate takes typed characters from.
  SDL_StartTextInput();
  w->redraw();
  return w;
}

Window::~Window() {
  kept_screen_.reset();  // it may hold the window system's resources
  // The order runs from dependent to owner: texture, renderer, window, then the video subsystem.
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Only the rows that changed are rendered, straight into the window surface
// or the texture's pixels; either keeps the picture for redraws.
void Window::present(const machine::FrameView& frame) {
  if (frame.pixels == nullptr) return;
  if (kept_screen_ != nullptr) {
    kept_screen_->present(frame);
    return;
  }
  // The spans are the runs of rows that differ from the frame before; rows outside them keep what
  // the texture already holds.
  const common::RowSpans spans = texture_rows_.next(frame);
  const int row_bytes = W * static_cast<int>(sizeof(uint32_t));
  for (int i = 0; i < spans.count; ++i) {
    const common::RowSpan& span = spans.span[i];
    const SDL_Rect rows{0, span.top, W, span.bottom - span.top};
    void* pixels = nullptr;
    int pitch = 0;
    // The rows are rendered directly into the texture's memory, in 32-bit steps, which is why the
    // pitch must divide by 4.
    if (SDL_LockTexture(texture_, &rows, &pixels, &pitch) == 0 && pitch % 4 == 0) {
      common::render_rows_to(frame, span.top, span.bottom, static_cast<uint32_t*>(pixels),
                             static_cast<std::size_t>(pitch) / 4);
      SDL_UnlockTexture(texture_);
    } else {
      // A non-null pointer here means that the lock worked but the pitch did not suit, so it is
      // released before the other route is taken.
      if (pixels != nullptr) SDL_UnlockTexture(texture_);
      // The buffer has the size of the full screen so that rows sit at their own offset; row 100
      // starts at 100 * W. After the first use the resize changes nothing.
      argb_.resize(static_cast<std::size_t>(W) * H);
      common::render_rows(frame, argb_.data(), span.top, span.bottom);
      SDL_UpdateTexture(texture_, &rows, &argb_[static_cast<std::size_t>(span.top) * W], row_bytes);
    }
  }
  redraw();
}

void Window::redraw() {
  if (kept_screen_ != nullptr) {
    kept_screen_->redraw();
    return;
  }
  int ow = W, oh = H;
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  common::Placement p = common::place_screen(ow, oh);
  SDL_Rect dst{p.x, p.y, p.width, p.height};
  // Clearing is needed only when the picture leaves part of the output uncovered; otherwise the
  // copy overwrites everything.
  if (p.x > 0 || p.y > 0 || p.width < ow || p.height < oh) {  // black borders
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  SDL_RenderPresent(renderer_);
}

// Gives the size in pixels, which can differ from the window's size in the units that mouse events
// use.
void Window::output_size(int& width, int& height) const {
  width = W;
  height = H;
  if (renderer_ != nullptr)
    SDL_GetRendererOutputSize(renderer_, &width, &height);
  else
    SDL_GetWindowSizeInPixels(window_, &width, &height);
}

void Window::pointer_position(int wx, int wy, machine::Event& out) const {
  int ww = W, wh = H, ow = W, oh = H;
  SDL_GetWindowSize(window_, &ww, &wh);
  output_size(ow, oh);
  // Converts the pointer from window units to pixels: in a window 640 wide with an output of 1280,
  // x 100 becomes 200. The test prevents a division by zero.
  if (ww > 0 && wh > 0) {
    wx = wx * ow / ww;
    wy = wy * oh / wh;
  }
  // Uses the same placement as the drawing, so the pointer matches the picture at any scale or
  // border.
  common::window_to_screen(common::place_screen(ow, oh), wx, wy, out.x, out.y);
}

bool Window::translate(const SDL_Event& e, machine::Event& out) {
  out = machine::Event{};
  switch (e.type) {
    case SDL_QUIT:
      machine::request_quit();
      return false;
    case SDL_WINDOWEVENT:
      // Events of another window are ignored.
      if (e.window.windowID != id()) return false;
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) machine::request_quit();
      // Without a window manager nobody holds the window to its minimum size.
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !fullscreen_ &&
          (e.window.data1 < W || e.window.data2 < H))
        SDL_SetWindowSize(window_, std::max(e.window.data1, W), std::max(e.window.data2, H));
      // Comes before the redraw below, so that the kept screen does not draw with what it held for
      // the old size.
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && kept_screen_ != nullptr) kept_screen_->resized();
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        redraw();
      return false;
    case SDL_KEYDOWN: {
      SDL_Keycode key = e.key.keysym.sym;
      uint16_t mod = e.key.keysym.mod;
      // Tested before the key table, or Alt+Enter would also reach the machine as Enter.
      if (key == SDLK_F11 || ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (mod & KMOD_ALT))) {
        // A held key repeats, and would otherwise flip the window back and forth.
        if (e.key.repeat == 0) toggle_fullscreen();
        return false;
      }
      int code = dos_code_of_key(key, mod);
      if (code == 0) return false;
      out = common::key_event(code);
      return true;
    }
    case SDL_TEXTINPUT: {
      std::vector<int> codes = common::dos_codes_of_text(e.text.text);
      if (codes.empty()) return false;
      // One text event can hold several characters. They join the end of the queue, and the first
      // in the queue is handed out now, so typing order is kept.
      pending_keys_.insert(pending_keys_.end(), codes.begin(), codes.end());
      return take_pending(out);
    }
    case SDL_MOUSEMOTION:
      if (e.motion.windowID != id()) return false;
      out.kind = machine::Event::Kind::pointer_move;
      pointer_position(e.motion.x, e.motion.y, out);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.windowID != id()) return false;
      int b = e.button.button == SDL_BUTTON_LEFT     ? 0
              : e.button.button == SDL_BUTTON_RIGHT  ? 1
              : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                     : -1;
      // Buttons other than left, right and middle have no number here and are dropped.
      if (b < 0) return false;
      out.kind =
          e.type == SDL_MOUSEBUTTONDOWN ? machine::Event::Kind::button_down : machine::Event::Kind::button_up;
      out.button = b;
      pointer_position(e.button.x, e.button.y, out);
      return true;
    }
    default:
      return false;
  }
}

bool Window::take_pending(machine::Event& out) {
  if (pending_keys_.empty()) return false;
  out = common::key_event(pending_keys_.front());
  pending_keys_.pop_front();
  return true;
}

bool Window::poll(machine::Event& out) {
  // Keys left over from an earlier text event go out before newer events.
  if (take_pending(out)) return true;
  SDL_Event e;
  // Keeps going past events that mean nothing to the machine, so false tells the caller that the
  // queue is empty.
  while (SDL_PollEvent(&e)) {
    if (translate(e, out)) return true;
  }
  return false;
}

uint64_t Window::refresh_interval_us() const {
  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(window_);
  // SDL reports a rate of 0 when it does not know it, which must not be divided by. A rate of 60
  // gives 16666.
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    return 1000000u / static_cast<uint64_t>(mode.refresh_rate);
  // About one frame at 60 Hz.
  return 16667;
}

void Window::toggle_fullscreen() {
  if (!fullscreen_) {
    // The place and size are noted before anything changes, for the way back.
    SDL_GetWindowPosition(window_, &restore_.x, &restore_.y);
    SDL_GetWindowSize(window_, &restore_.w, &restore_.h);
    SDL_Rect display;
    // True when the window is to cover the display by its own size and position. If the display's
    // bounds cannot be read, SDL's fullscreen is used after all.
    covering_ = !window_manager_running(window_) &&
                SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display) == 0;
    // Without a window manager nobody resizes a window for the fullscreen
    // state: SDL would draw for the display's size into the old window.
    if (covering_) {
      SDL_SetWindowBordered(window_, SDL_FALSE);
      SDL_SetWindowPosition(window_, display.x, display.y);
      SDL_SetWindowSize(window_, display.w, display.h);
    } else {
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    fullscreen_ = true;
  } else {
    // A covering window never entered SDL's fullscreen state, so there is none to leave.
    if (!covering_) SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, restore_.w, restore_.h);
    SDL_SetWindowPosition(window_, restore_.x, restore_.y);
    fullscreen_ = false;
    covering_ = false;
  }
  // The size may have changed, so the picture is drawn again without waiting for a new frame.
  redraw();
}

uint32_t Window::id() const { return SDL_GetWindowID(window_); }

}  // namespace desktop

#include "machines/desktop/window.h"

#include <algorithm>
#include <cstring>

#include "machines/desktop/index_to_argb.h"
#include "machines/desktop/renderer_choice.h"

namespace desktop {

namespace {

constexpr int W = machine::screen_width;
constexpr int H = machine::screen_height;

// The classic arrow: B outline, W fill, blank transparent. Hot spot at its tip.
constexpr const char* arrow[] = {
    "B",         "BB",        "BWB",        "BWWB",        "BWWWB",     "BWWWWB",   "BWWWWWB",
    "BWWWWWWB",  "BWWWWWWWB", "BWWWWWWWWB", "BWWWWWBBBBB", "BWWBWWB",   "BWB BWWB", "BB  BWWB",
    "B    BWWB", "     BWWB", "      BWWB", "      BWWB",  "       BB",
};

int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

void draw_pointer(int px, int py, uint32_t* argb) {
  int row = 0;
  for (const char* line : arrow) {
    int y = py + row++;
    if (y < 0 || y >= H) continue;
    for (int col = 0; line[col] != '\0'; ++col) {
      int x = px + col;
      if (x < 0 || x >= W || line[col] == ' ') continue;
      argb[y * W + x] = line[col] == 'B' ? 0xFF000000u : 0xFFFFFFFFu;
    }
  }
}

}  // namespace

Placement place_screen(int window_width, int window_height) {
  Placement p;
  int scale = std::min(window_width / W, window_height / H);
  if (scale >= 1) {
    p.width = W * scale;
    p.height = H * scale;
  } else if (window_width * H < window_height * W) {
    p.width = std::max(1, window_width);
    p.height = std::max(1, window_width * H / W);
  } else {
    p.width = std::max(1, window_height * W / H);
    p.height = std::max(1, window_height);
  }
  p.x = (window_width - p.width) / 2;
  p.y = (window_height - p.height) / 2;
  return p;
}

void window_to_screen(const Placement& p, int wx, int wy, int& sx, int& sy) {
  sx = floor_div((wx - p.x) * W, p.width);
  sy = floor_div((wy - p.y) * H, p.height);
}

int dos_code_of_key(SDL_Keycode key, uint16_t modifiers) {
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return 13;
    case SDLK_ESCAPE:
      return 27;
    case SDLK_BACKSPACE:
      return 8;
    case SDLK_TAB:
      return 9;
    case SDLK_UP:
      return 256 + 72;
    case SDLK_DOWN:
      return 256 + 80;
    case SDLK_LEFT:
      return ctrl ? 256 + 115 : 256 + 75;
    case SDLK_RIGHT:
      return ctrl ? 256 + 116 : 256 + 77;
    case SDLK_HOME:
      return 256 + 71;
    case SDLK_END:
      return 256 + 79;
    case SDLK_PAGEUP:
      return 256 + 73;
    case SDLK_PAGEDOWN:
      return 256 + 81;
    case SDLK_INSERT:
      return 256 + 82;
    case SDLK_DELETE:
      return 256 + 83;
    default:
      break;
  }
  if (key >= SDLK_F1 && key <= SDLK_F10) return 256 + 59 + (key - SDLK_F1);
  if (key == SDLK_F12) return 256 + 134;
  return 0;
}

std::vector<int> dos_codes_of_text(const char* utf8) {
  std::vector<int> codes;
  for (const char* c = utf8; *c != '\0'; ++c) {
    unsigned char byte = static_cast<unsigned char>(*c);
    if (byte >= 32 && byte < 127) codes.push_back(byte);
  }
  return codes;
}

void render_frame(const machine::FrameView& frame, uint32_t* argb) {
  uint32_t lut[16];
  for (int i = 0; i < 16; ++i) {
    lut[i] = 0xFF000000u | uint32_t{widen_channel(frame.colours[i][0])} << 16 |
             uint32_t{widen_channel(frame.colours[i][1])} << 8 | widen_channel(frame.colours[i][2]);
  }
  indices_to_argb(frame.pixels, lut, argb, std::size_t(W) * H);
  if (frame.pointer_visible) draw_pointer(frame.pointer_x, frame.pointer_y, argb);
}

std::unique_ptr<Window> Window::open(std::string& error) {
  std::unique_ptr<Window> w(new Window());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  w->video_started_ = true;

  int scale = 1;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
    scale = std::max(1, std::min((usable.w * 9 / 10) / W, (usable.h * 9 / 10) / H));
  w->window_ = SDL_CreateWindow("TORMELD", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, W * scale,
                                H * scale, SDL_WINDOW_RESIZABLE);
  if (w->window_ == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(w->window_, W / 4, H / 4);
  w->renderer_ = create_renderer(w->window_);
  if (w->renderer_ == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  w->texture_ = SDL_CreateTexture(w->renderer_, texture_format(w->window_, w->renderer_),
                                  SDL_TEXTUREACCESS_STREAMING, W, H);
  if (w->texture_ == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  w->argb_.assign(static_cast<std::size_t>(W) * H, 0xFF000000u);
  SDL_UpdateTexture(w->texture_, nullptr, w->argb_.data(), W * static_cast<int>(sizeof(uint32_t)));
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  w->redraw();
  return w;
}

Window::~Window() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The frame is rendered straight into the texture's pixels; the texture keeps
// the picture for redraws.
void Window::present(const machine::FrameView& frame) {
  if (frame.pixels == nullptr) return;
  void* pixels = nullptr;
  int pitch = 0;
  const int row_bytes = W * static_cast<int>(sizeof(uint32_t));
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0 && pitch == row_bytes) {
    render_frame(frame, static_cast<uint32_t*>(pixels));
    SDL_UnlockTexture(texture_);
  } else {
    if (pixels != nullptr) SDL_UnlockTexture(texture_);
    render_frame(frame, argb_.data());
    SDL_UpdateTexture(texture_, nullptr, argb_.data(), row_bytes);
  }
  redraw();
}

void Window::redraw() {
  int ow = W, oh = H;
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  Placement p = place_screen(ow, oh);
  SDL_Rect dst{p.x, p.y, p.width, p.height};
  if (p.x > 0 || p.y > 0 || p.width < ow || p.height < oh) {  // black borders
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  SDL_RenderPresent(renderer_);
}

void Window::pointer_position(int wx, int wy, machine::Event& out) const {
  int ww = W, wh = H, ow = W, oh = H;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  if (ww > 0 && wh > 0) {
    wx = wx * ow / ww;
    wy = wy * oh / wh;
  }
  window_to_screen(place_screen(ow, oh), wx, wy, out.x, out.y);
}

bool Window::translate(const SDL_Event& e, machine::Event& out) {
  out = machine::Event{};
  switch (e.type) {
    case SDL_QUIT:
      machine::request_quit();
      return false;
    case SDL_WINDOWEVENT:
      if (e.window.windowID != id()) return false;
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) machine::request_quit();
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        redraw();
      return false;
    case SDL_KEYDOWN: {
      SDL_Keycode key = e.key.keysym.sym;
      uint16_t mod = e.key.keysym.mod;
      if (key == SDLK_F11 || ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (mod & KMOD_ALT))) {
        if (e.key.repeat == 0) toggle_fullscreen();
        return false;
      }
      int code = dos_code_of_key(key, mod);
      if (code == 0) return false;
      out.kind = machine::Event::Kind::key;
      out.key = code;
      return true;
    }
    case SDL_TEXTINPUT: {
      std::vector<int> codes = dos_codes_of_text(e.text.text);
      if (codes.empty()) return false;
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
  out = machine::Event{};
  out.kind = machine::Event::Kind::key;
  out.key = pending_keys_.front();
  pending_keys_.pop_front();
  return true;
}

bool Window::poll(machine::Event& out) {
  if (take_pending(out)) return true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (translate(e, out)) return true;
  }
  return false;
}

uint64_t Window::refresh_interval_us() const {
  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    return 1000000u / static_cast<uint64_t>(mode.refresh_rate);
  return 16667;
}

void Window::toggle_fullscreen() {
  SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  redraw();
}

bool Window::fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

uint32_t Window::id() const { return SDL_GetWindowID(window_); }

}  // namespace desktop

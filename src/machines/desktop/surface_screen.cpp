/*
 * Draws frames into the window's own surface and asks SDL to send the changed rectangles. A
 * presented frame goes through changed_, which yields the areas to draw and keeps a copy of the
 * picture; redraw paints from that copy without needing a frame. Both first call surface(), which
 * fetches the surface and notices when it is new or stale, and the drawing helpers then rely on
 * surface_ being valid. The flag whole_ lasts until an update has sent the whole surface.
 */
#include "machines/desktop/surface_screen.h"

#include <algorithm>
#include <cstring>

#include "machines/common/placement.h"
#include "machines/common/scaled_area.h"

namespace desktop {

namespace {

constexpr int W = machine::screen_width;
constexpr int H = machine::screen_height;

// Pixels are written as whole 32-bit words, so the masks must match and the pitch must be a
// multiple of 4, or rows could not be stepped in words.
bool is_xrgb32(const SDL_Surface* s) {
  const SDL_PixelFormat* f = s->format;
  return f->BytesPerPixel == 4 && f->Rmask == 0xFF0000u && f->Gmask == 0xFF00u && f->Bmask == 0xFFu &&
         s->pitch % 4 == 0;
}

// The pitch is in bytes and may exceed the visible width, so the row is found in bytes and x is
// added in pixels.
uint32_t* row_of(SDL_Surface* s, int y, int x) {
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) +
                                     std::size_t(y) * std::size_t(s->pitch)) +
         x;
}

}  // namespace

SurfaceScreen::SurfaceScreen(SDL_Window* window) : window_(window), line_(std::size_t(W)) {}

std::unique_ptr<SurfaceScreen> SurfaceScreen::open(SDL_Window* window) {
  // A plain framebuffer: asked otherwise, SDL would try OpenGL first.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* s = SDL_GetWindowSurface(window);
  if (s == nullptr || !is_xrgb32(s)) return nullptr;
  return std::unique_ptr<SurfaceScreen>(new SurfaceScreen(window));
}

SDL_Surface* SurfaceScreen::surface() {
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  if (s == nullptr || !is_xrgb32(s)) return nullptr;
  // A new surface holds none of the earlier picture, so the record of what was sent is dropped
  // along with it and the next update covers the borders too.
  if (s != surface_ || stale_) {
    surface_ = s;
    stale_ = false;
    SDL_FillRect(s, nullptr, 0);
    changed_.forget();
    whole_ = true;
  }
  return s;
}

void SurfaceScreen::present(const machine::FrameView& frame) {
  if (frame.pixels == nullptr) return;
  if (surface() == nullptr) {
    changed_.next(frame);  // keep the picture for later
    changed_.forget();
    return;
  }
  draw(frame, changed_.next(frame));
}

void SurfaceScreen::redraw() {
  // With no surface drawn into yet, this forces the full setup in surface().
  stale_ = stale_ || surface_ == nullptr;
  if (surface() == nullptr) return;
  draw_kept();
}

void SurfaceScreen::draw_kept() {
  SDL_Surface* s = surface_;
  const common::Placement p = common::place_screen(s->w, s->h);
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
  // Scale 0 means that not even one window pixel per screen pixel fits.
  if (p.scale == 0) {
    draw_shrunk(nullptr, s, p);
  } else {
    const std::size_t pitch = std::size_t(s->pitch) / 4;
    // Works through the kept picture in bands of kept_band_rows rows; std::min cuts the last one
    // short at the screen's end.
    for (int top = 0; top < H; top += common::ChangedAreas::kept_band_rows) {
      const int bottom = std::min(H, top + common::ChangedAreas::kept_band_rows);
      const machine::FrameView rows = changed_.kept_band(top, bottom);
      common::render_area_scaled(rows, {0, 0, W, bottom - top}, p.scale, line_.data(),
                                 row_of(s, p.y + top * p.scale, p.x), pitch);
    }
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  SDL_UpdateWindowSurface(window_);
  whole_ = false;
}

void SurfaceScreen::draw(const machine::FrameView& frame, const std::vector<common::Area>& areas) {
  SDL_Surface* s = surface_;
  // Nothing changed and nothing owed to the display: the surface is not even locked.
  if (areas.empty() && !whole_) return;
  const common::Placement p = common::place_screen(s->w, s->h);
  const int scale = p.scale;
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
  rects_.clear();
  if (scale == 0) {
    draw_shrunk(&frame, s, p);
    // Shrinking repaints the whole picture, so the areas no longer say what to send.
    whole_ = true;
  } else {
    const std::size_t pitch = std::size_t(s->pitch) / 4;
    for (const common::Area& a : areas) {
      // Areas are in screen pixels, right and bottom exclusive. At scale 2 with p.x 10, an area
      // from 5 to 8 starts at column 20 and is 6 wide.
      const int width = a.right - a.left;
      common::render_area_scaled(frame, a, scale, line_.data(),
                                 row_of(s, p.y + a.top * scale, p.x + a.left * scale), pitch);
      rects_.push_back(
          SDL_Rect{p.x + a.left * scale, p.y + a.top * scale, width * scale, (a.bottom - a.top) * scale});
    }
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  if (whole_) {
    SDL_UpdateWindowSurface(window_);
    whole_ = false;
  } else if (!rects_.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size()));
  }
}

// A window smaller than the screen: the whole picture, nearest pixel.
void SurfaceScreen::draw_shrunk(const machine::FrameView* frame, SDL_Surface* s, const common::Placement& p) {
  for (int dy = 0; dy < p.height; ++dy) {
    uint32_t* out = row_of(s, p.y + dy, p.x);
    // Several screen rows can fall between two window rows; the chosen one alone is drawn.
    const int y = common::shrunk_source_row(dy, p.height);
    if (frame != nullptr)
      common::render_shrunk_line(*frame, y, p.width, line_.data(), out);
    else
      common::render_shrunk_line(changed_.kept_band(y, y + 1), 0, p.width, line_.data(), out);
  }
}

}  // namespace desktop

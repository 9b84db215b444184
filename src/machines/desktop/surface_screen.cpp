#include "machines/desktop/surface_screen.h"

#include <algorithm>
#include <cstring>

#include "machines/common/placement.h"
#include "machines/common/render_frame.h"
#include "machines/common/widen_row.h"

namespace desktop {

namespace {

constexpr int W = machine::screen_width;
constexpr int H = machine::screen_height;

bool is_xrgb32(const SDL_Surface* s) {
  const SDL_PixelFormat* f = s->format;
  return f->BytesPerPixel == 4 && f->Rmask == 0xFF0000u && f->Gmask == 0xFF00u && f->Bmask == 0xFFu &&
         s->pitch % 4 == 0;
}

uint32_t* row_of(SDL_Surface* s, int y, int x) {
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) +
                                     std::size_t(y) * std::size_t(s->pitch)) +
         x;
}

}  // namespace

SurfaceScreen::SurfaceScreen(SDL_Window* window)
    : window_(window), kept_(std::size_t(W) * H, 0), line_(std::size_t(W)) {
  view_.pixels = kept_.data();
}

std::unique_ptr<SurfaceScreen> SurfaceScreen::open(SDL_Window* window) {
  SDL_Surface* s = SDL_GetWindowSurface(window);
  if (s == nullptr || !is_xrgb32(s)) return nullptr;
  return std::unique_ptr<SurfaceScreen>(new SurfaceScreen(window));
}

SDL_Surface* SurfaceScreen::surface() {
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  if (s == nullptr || !is_xrgb32(s)) return nullptr;
  if (s != surface_ || stale_) {
    surface_ = s;
    stale_ = false;
    SDL_FillRect(s, nullptr, 0);
    rows_.forget();
    whole_ = true;
  }
  return s;
}

void SurfaceScreen::present(const machine::FrameView& frame) {
  if (frame.pixels == nullptr) return;
  const int top = std::clamp(frame.changed_top, 0, H);
  const int bottom = std::clamp(frame.changed_bottom, top, H);
  std::memcpy(&kept_[std::size_t(top) * W], frame.pixels + std::size_t(top) * W,
              std::size_t(bottom - top) * W);
  std::memcpy(view_.colours, frame.colours, sizeof view_.colours);
  view_.pointer_visible = frame.pointer_visible;
  view_.pointer_x = frame.pointer_x;
  view_.pointer_y = frame.pointer_y;
  view_.changed_top = top;
  view_.changed_bottom = bottom;
  if (surface() == nullptr) return;
  draw(rows_.next(view_));
}

void SurfaceScreen::redraw() {
  stale_ = stale_ || surface_ == nullptr;
  if (surface() == nullptr) return;
  rows_.forget();
  whole_ = true;
  draw(rows_.next(view_));
}

void SurfaceScreen::draw(const common::RowSpans& spans) {
  SDL_Surface* s = surface_;
  if (spans.count == 0 && !whole_) return;
  const common::Placement p = common::place_screen(s->w, s->h);
  const int scale = p.width / W;
  const bool whole_number = scale >= 1 && p.width == W * scale && p.height == H * scale;
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
  SDL_Rect rects[3];
  int n = 0;
  if (!whole_number) {
    draw_shrunk(s);
    whole_ = true;
  } else {
    for (int i = 0; i < spans.count; ++i) {
      const common::RowSpan& span = spans.span[i];
      if (scale == 1) {
        common::render_rows_to(view_, span.top, span.bottom, row_of(s, p.y + span.top, p.x),
                               std::size_t(s->pitch) / 4);
      } else {
        for (int y = span.top; y < span.bottom; ++y) {
          common::render_rows_to(view_, y, y + 1, line_.data(), W);
          uint32_t* first = row_of(s, p.y + y * scale, p.x);
          common::widen_row(line_.data(), W, scale, first);
          for (int k = 1; k < scale; ++k)
            std::memcpy(row_of(s, p.y + y * scale + k, p.x), first, std::size_t(p.width) * 4);
        }
      }
      rects[n++] = SDL_Rect{p.x, p.y + span.top * scale, p.width, (span.bottom - span.top) * scale};
    }
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  if (whole_) {
    SDL_UpdateWindowSurface(window_);
    whole_ = false;
  } else if (n > 0) {
    SDL_UpdateWindowSurfaceRects(window_, rects, n);
  }
}

// A window smaller than the screen: the whole picture, nearest pixel.
void SurfaceScreen::draw_shrunk(SDL_Surface* s) {
  const common::Placement p = common::place_screen(s->w, s->h);
  shrink_.resize(std::size_t(W) * H);
  common::render_frame(view_, shrink_.data());
  for (int dy = 0; dy < p.height; ++dy) {
    const uint32_t* src = &shrink_[std::size_t(dy * H / p.height) * W];
    uint32_t* dst = row_of(s, p.y + dy, p.x);
    for (int dx = 0; dx < p.width; ++dx) dst[dx] = src[dx * W / p.width];
  }
}

}  // namespace desktop

/*
 * Scales the 640 x 480 picture into a small strip buffer and sends each strip to an X11 window.
 * present() draws the areas that changed_ reports, or the whole window with its borders while
 * whole_ is set; redraw() reads the rows that changed_ keeps, so it needs no frame. Both paths go
 * through put(), which queues one strip, and end in send(), which flushes the queue. Built without
 * X11, open() returns nullptr and the drawing calls do nothing.
 */
#include "machines/desktop/x_image_screen.h"

#include <algorithm>

#include "machines/common/scaled_area.h"

#if defined(TORMELD_HAVE_X11)
#include <SDL_syswm.h>
#endif

namespace {

constexpr int W = machine::screen_width;
constexpr int H = machine::screen_height;
// Pixels converted before each request: a 64 KB buffer.
constexpr std::size_t strip_pixels = 16384;

}  // namespace

// Called once for each picture sent to the window: a fixed place where a
// tracing tool (a uprobe) counts the frames shown.
extern "C" __attribute__((noinline, used)) void tormeld_window_updated() { asm volatile(""); }

namespace desktop {

#if defined(TORMELD_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)

// The display connection and the window belong to SDL and are only borrowed here; the graphics
// context is created by open() and freed by the destructor.
struct XImageScreen::X {
  Display* display = nullptr;
  ::Window window = 0;
  GC gc = nullptr;
};

namespace {

// An X server may store depth 24 pixels in 24 or in 32 bits. The strips hold one uint32_t a pixel,
// so open() accepts only a server that lists 32 for this depth.
bool has_32_bit_pixels(Display* display, int depth) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  bool found = false;
  for (int i = 0; i < count; ++i)
    found = found || (formats[i].depth == depth && formats[i].bits_per_pixel == 32);
  if (formats != nullptr) XFree(formats);
  return found;
}

}  // namespace

std::unique_ptr<XImageScreen> XImageScreen::open(SDL_Window* window) {
  // SDL compares this version with its own before it fills the structure, so it must be set before
  // the call.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  auto x = std::make_unique<X>();
  x->display = info.info.x11.display;
  x->window = info.info.x11.window;
  XWindowAttributes attributes;
  if (x->display == nullptr || XGetWindowAttributes(x->display, x->window, &attributes) == 0) return nullptr;
  const Visual* v = attributes.visual;
  // DirectColor as SDL sets it up, with a linear colour map, shows pixels as TrueColor does.
  if (attributes.depth != 24 || v == nullptr || (v->c_class != TrueColor && v->c_class != DirectColor) ||
      v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF ||
      !has_32_bit_pixels(x->display, 24))
    return nullptr;
  x->gc = XCreateGC(x->display, x->window, 0, nullptr);
  if (x->gc == nullptr) return nullptr;
  XSetForeground(x->display, x->gc, 0);  // black borders
  return std::unique_ptr<XImageScreen>(new XImageScreen(window, std::move(x)));
}

XImageScreen::~XImageScreen() {
  if (x_ != nullptr && x_->gc != nullptr) XFreeGC(x_->display, x_->gc);
}

void XImageScreen::send() {
  XFlush(x_->display);
  tormeld_window_updated();
}

// Describes the first width x height pixels of strip_ as an XImage, rows packed with no gap, and
// queues them for window position x, y. The XImage lives on the stack and borrows the strip's
// memory, so it must not go to XDestroyImage, which would free that memory. Xlib has copied or
// sent the pixels when XPutImage returns, so the caller can refill the strip at once.
void XImageScreen::put(int width, int height, int x, int y) {
  XImage image{};
  image.width = width;
  image.height = height;
  image.format = ZPixmap;
  image.data = reinterpret_cast<char*>(strip_.data());
  // The pixels are native uint32_t values, so the image states the host's byte order and Xlib
  // swaps where the server's differs.
  image.byte_order = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? MSBFirst : LSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = image.byte_order;
  image.bitmap_pad = 32;
  image.depth = 24;
  image.bytes_per_line = width * 4;
  image.bits_per_pixel = 32;
  image.red_mask = 0xFF0000;
  image.green_mask = 0xFF00;
  image.blue_mask = 0xFF;
  if (XInitImage(&image) == 0) return;
  XPutImage(x_->display, x_->window, x_->gc, &image, 0, 0, x, y, unsigned(width), unsigned(height));
}

// Fills what the picture leaves free, without overlap: full-width bands above and below, then side
// bands as high as the picture. A 1280 x 960 picture at 60, 20 in a 1400 x 1000 window gives two
// bands of 1400 x 20 and two of 60 x 960. Empty bands are dropped, because a negative size would
// turn into a huge unsigned one.
void XImageScreen::fill_borders(const common::Placement& p, int width, int height) {
  XRectangle bands[4];
  int n = 0;
  auto band = [&](int x, int y, int w, int h) {
    if (w > 0 && h > 0) bands[n++] = XRectangle{short(x), short(y), (unsigned short)(w), (unsigned short)(h)};
  };
  band(0, 0, width, p.y);
  band(0, p.y + p.height, width, height - p.y - p.height);
  band(0, p.y, p.x, p.height);
  band(p.x + p.width, p.y, width - p.x - p.width, p.height);
  if (n > 0) XFillRectangles(x_->display, x_->window, x_->gc, bands, n);
}

#else

struct XImageScreen::X {};
std::unique_ptr<XImageScreen> XImageScreen::open(SDL_Window*) { return nullptr; }
XImageScreen::~XImageScreen() = default;
void XImageScreen::send() { tormeld_window_updated(); }
void XImageScreen::put(int, int, int, int) {}
void XImageScreen::fill_borders(const common::Placement&, int, int) {}

#endif

XImageScreen::XImageScreen(SDL_Window* window, std::unique_ptr<X> x)
    : window_(window), x_(std::move(x)), strip_(strip_pixels), line_(std::size_t(W)) {}

void XImageScreen::present(const machine::FrameView& frame) {
  if (frame.pixels == nullptr) return;
  draw(frame, changed_.next(frame));
}

void XImageScreen::redraw() { draw_kept(); }

void XImageScreen::draw(const machine::FrameView& frame, const std::vector<common::Area>& areas) {
  // With nothing changed and no full draw due, no request is sent and the picture is not counted
  // as shown.
  if (!whole_ && areas.empty()) return;
  int width = W, height = H;
  SDL_GetWindowSizeInPixels(window_, &width, &height);
  const common::Placement p = common::place_screen(width, height);
  if (whole_) fill_borders(p, width, height);
  if (p.scale == 0)
    put_shrunk(&frame, p);
  else if (whole_)
    put_area(frame, {0, 0, W, H}, p, p.scale);
  else
    for (const common::Area& a : areas) put_area(frame, a, p, p.scale);
  whole_ = false;
  send();
}

void XImageScreen::draw_kept() {
  int width = W, height = H;
  SDL_GetWindowSizeInPixels(window_, &width, &height);
  const common::Placement p = common::place_screen(width, height);
  fill_borders(p, width, height);
  if (p.scale == 0) {
    put_shrunk(nullptr, p);
  } else {
    // Kept rows come in bands, each a view whose own rows start at 0. The placement is therefore
    // moved down by the band's start: at scale 2, a band from row 100 lands 200 pixels lower.
    for (int top = 0; top < H; top += common::ChangedAreas::kept_band_rows) {
      const int bottom = std::min(H, top + common::ChangedAreas::kept_band_rows);
      const machine::FrameView rows = changed_.kept_band(top, bottom);
      common::Placement at = p;
      at.y += top * p.scale;
      put_area(rows, {0, 0, W, bottom - top}, at, p.scale);
    }
  }
  whole_ = false;
  send();
}

void XImageScreen::put_area(const machine::FrameView& view, const common::Area& a, const common::Placement& p,
                            int scale) {
  const int width = (a.right - a.left) * scale;
  // Source rows that fit in one strip once scaled. For the full 640 at scale 2, width is 1280 and
  // 16384 / 2560 gives 6 rows, sent as 1280 x 12 pixels.
  const int rows = std::max(1, int(strip_pixels / std::size_t(width * scale)));
  // A single source row can outgrow the strip: at scale 6 it needs 3840 x 6 = 23040 pixels. Rows
  // is then 1 and the buffer grows to hold it.
  if (strip_.size() < std::size_t(width) * scale) strip_.resize(std::size_t(width) * scale);
  for (int top = a.top; top < a.bottom; top += rows) {
    const int bottom = std::min(a.bottom, top + rows);
    common::render_area_scaled(view, {a.left, top, a.right, bottom}, scale, line_.data(), strip_.data(),
                               std::size_t(width));
    put(width, (bottom - top) * scale, p.x + a.left * scale, p.y + top * scale);
  }
}

// A window smaller than the screen: the whole picture, nearest pixel.
void XImageScreen::put_shrunk(const machine::FrameView* frame, const common::Placement& p) {
  if (p.width <= 0 || p.height <= 0) return;
  // These are window rows, not source rows: at a width of 600, 27 of them fit in a strip. Each is
  // mapped back to one source row, and a kept row is fetched as a view of its own, hence row 0
  // below.
  const int rows = std::max(1, int(strip_pixels / std::size_t(p.width)));
  for (int top = 0; top < p.height; top += rows) {
    const int bottom = std::min(p.height, top + rows);
    for (int dy = top; dy < bottom; ++dy) {
      uint32_t* out = &strip_[std::size_t(dy - top) * std::size_t(p.width)];
      const int y = common::shrunk_source_row(dy, p.height);
      if (frame != nullptr)
        common::render_shrunk_line(*frame, y, p.width, line_.data(), out);
      else
        common::render_shrunk_line(changed_.kept_band(y, y + 1), 0, p.width, line_.data(), out);
    }
    put(p.width, bottom - top, p.x, p.y + top);
  }
}

}  // namespace desktop

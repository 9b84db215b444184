// The window previews of the menu bar: each window's name and its curve,
// computed from the window's formula over one block.
#include <cmath>
#include <string_view>

#include "ui/bitmap_parts.h"
#include "ui/bitmaps.h"

namespace ui::bitmaps {

namespace {

enum class Window { hamming, hanning, blackman, gaussian, welch, parzen, rectangular };

constexpr int block = 512;

double window_value(Window window, double j) {
  const double n = block, two_pi = 6.283185307179586, four_pi = 12.566370614359172;
  switch (window) {
    case Window::hamming:
      return 0.54 - 0.46 * std::cos(two_pi * j / n);
    case Window::hanning:
      return 0.5 - 0.5 * std::cos(two_pi * j / n);
    case Window::blackman:
      return 0.42 - 0.5 * std::cos(two_pi * j / n) + 0.08 * std::cos(four_pi * j / n);
    case Window::gaussian:
      return 1.0;  // its width parameter is 0
    case Window::welch: {
      double u = (2 * j - n) / (n + 1);
      return 1 - u * u;
    }
    case Window::parzen:
      return 1 - std::fabs((2 * j - n) / (n + 1));
    case Window::rectangular:
      return 1.0;
  }
  return 0;
}

// Name at the top left; the curve from x0 to x1, 1.0 at row top and 0 at row base.
const void* preview(Window window, std::string_view name, int width, int height, int top) {
  art::Canvas c(width, height, art::black);
  c.text(3, 2, name, art::white);
  const int x0 = 4, x1 = width - 5, base = height - 4;
  c.hline(x0, x1, base + 1, art::shadow);
  int last_x = 0, last_y = 0;
  for (int x = x0; x <= x1; ++x) {
    double j = double(x - x0) * block / double(x1 - x0);
    int y = base - int(std::lround(window_value(window, j) * (base - top)));
    if (x > x0) c.line(last_x, last_y, x, y, art::lamp_red);
    last_x = x;
    last_y = y;
  }
  return art::keep(c.image());
}

const void* large(Window window, std::string_view name) { return preview(window, name, 91, 52, 14); }

}  // namespace

const void* const pic_hamming = large(Window::hamming, "Hamming");
const void* const pic_hanning = large(Window::hanning, "Hanning");
const void* const pic_black = large(Window::blackman, "Blackman");
const void* const pic_gauss = large(Window::gaussian, "Gaussian");
const void* const pic_parzen = large(Window::parzen, "Parzen");
const void* const pic_rect = large(Window::rectangular, "Rectangular");
const void* const pic_welch = preview(Window::welch, "Welch", 79, 34, 12);

}  // namespace ui::bitmaps

/*
 * Computes where the screen sits in a picture, either as a whole multiple or fitted into a given
 * size, and picks the colour matrix from the height.
 */
#include "machines/video/layout.h"

#include <algorithm>

#include "machine/machine.h"

namespace video {

Placement scaled(int scale) {
  Placement p;
  p.scale = scale;
  p.width = machine::screen_width * scale;
  p.height = machine::screen_height * scale;
  p.shown_width = p.width;
  p.shown_height = p.height;
  return p;
}

std::optional<Placement> fitted(int width, int height) {
  if (width < machine::screen_width || height < machine::screen_height) return std::nullopt;
  if (width % 2 != 0 || height % 2 != 0 || width > max_width || height > max_height) return std::nullopt;
  Placement p;
  p.width = width;
  p.height = height;
  constexpr int sw = machine::screen_width, sh = machine::screen_height;
  auto even_down = [](int v) { return v / 2 * 2; };
  // Cross-multiplied to compare the aspect ratios without fractions; 1920x1080 goes to the other
  // branch and shows 1440x1080.
  if (long(width) * sh <= long(height) * sw) {  // the width is filled
    p.shown_width = width;
    p.shown_height = std::max(sh, even_down(int(long(width) * sh / sw)));
  } else {
    p.shown_height = height;
    p.shown_width = std::max(sw, even_down(int(long(height) * sw / sh)));
  }
  // Rounded up first: a shown width of 1440 tries 3, fails whole(), and falls back to 2.
  p.scale = (p.shown_width + sw - 1) / sw;
  if (!p.whole()) p.scale = std::max(1, p.shown_width / sw);
  // Even offsets keep the screen aligned with halved chroma.
  p.left = even_down((width - p.shown_width) / 2);
  p.top = even_down((height - p.shown_height) / 2);
  return p;
}

Matrix matrix_for(const Placement& placement) {
  return placement.height >= 720 ? Matrix::bt709 : Matrix::bt601;
}

}  // namespace video

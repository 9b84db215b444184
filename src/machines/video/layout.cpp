#include "machines/video/layout.h"

#include <algorithm>

#include "machine/machine.h"

namespace video {

Placement scaled(int scale) {
  Placement p;
  p.scale = scale;
  p.width = machine::screen_width * scale;
  p.height = machine::screen_height * scale;
  return p;
}

std::optional<Placement> fitted(int width, int height) {
  if (width < machine::screen_width || height < machine::screen_height) return std::nullopt;
  if (width % 2 != 0 || height % 2 != 0 || width > max_width || height > max_height) return std::nullopt;
  Placement p;
  p.width = width;
  p.height = height;
  p.scale = std::min({width / machine::screen_width, height / machine::screen_height, max_scale});
  p.left = (width - machine::screen_width * p.scale) / 2 / 2 * 2;
  p.top = (height - machine::screen_height * p.scale) / 2 / 2 * 2;
  return p;
}

Matrix matrix_for(const Placement& placement) {
  return placement.height >= 720 ? Matrix::bt709 : Matrix::bt601;
}

}  // namespace video

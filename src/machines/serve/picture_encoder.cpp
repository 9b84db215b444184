/*
 * Keeps a packed copy of the whole screen and cuts messages out of it. changes() first brings
 * rows, colours, number and time up to date, then sends just those rows; whole() sends every row
 * under the same number and time.
 */
#include "machines/serve/picture_encoder.h"

#include <algorithm>

#include "machine/packed_pixels.h"
#include "machines/common/render_frame.h"

namespace serve {

namespace {
constexpr int row_bytes = machine::screen_width / 2;

void put16(std::string& out, std::size_t at, unsigned value) {
  out[at] = char(value & 0xFF);
  out[at + 1] = char(value >> 8 & 0xFF);
}
}  // namespace

PictureEncoder::PictureEncoder() : packed_(std::size_t(row_bytes) * machine::screen_height) {}

std::string PictureEncoder::changes(const machine::FrameView& view, uint64_t presented_us) {
  // A bottom less than top is raised to top, so a view with nothing changed gives a message of a
  // header and no rows.
  const int top = std::clamp(view.changed_top, 0, machine::screen_height);
  const int bottom = std::clamp(view.changed_bottom, top, machine::screen_height);
  for (int y = top; y < bottom; ++y)
    machine::pack_pixels(view.pixels + std::size_t(y) * machine::screen_width,
                         packed_.data() + std::size_t(y) * row_bytes, machine::screen_width);
  // The colours are refreshed even when no row changed, since each header carries all 16.
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) colours_[i][c] = common::widen_channel(view.colours[i][c] & 63);
  ++number_;
  presented_us_ = presented_us;
  return message(top, bottom);
}

std::string PictureEncoder::whole() const { return message(0, machine::screen_height); }

// Both bounds index packed_ unchecked, so they must satisfy 0 <= top <= bottom <= screen_height.
// Rows 10 up to 12 give 64 + 2 * 320 = 704 bytes.
std::string PictureEncoder::message(int top, int bottom) const {
  std::string out(picture_header_bytes + std::size_t(bottom - top) * row_bytes, '\0');
  for (int b = 0; b < 4; ++b) out[std::size_t(b)] = char(number_ >> (8 * b) & 0xFF);
  put16(out, 4, unsigned(top));
  put16(out, 6, unsigned(bottom));
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) out[std::size_t(8 + 3 * i + c)] = char(colours_[i][c]);
  for (int b = 0; b < 8; ++b) out[std::size_t(56 + b)] = char(presented_us_ >> (8 * b) & 0xFF);
  std::copy(packed_.begin() + std::ptrdiff_t(top) * row_bytes,
            packed_.begin() + std::ptrdiff_t(bottom) * row_bytes, out.begin() + picture_header_bytes);
  return out;
}

}  // namespace serve

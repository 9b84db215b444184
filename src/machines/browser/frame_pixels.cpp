#include "machines/browser/frame_pixels.h"

#include <cstring>

namespace browser {

namespace {
constexpr uint8_t widen(uint8_t c6) { return static_cast<uint8_t>((c6 * 255 + 31) / 63); }
}  // namespace

void render_rgba(const machine::FrameView& frame, uint8_t* rgba) {
  uint32_t lut[16];
  for (int i = 0; i < 16; ++i) {
    const uint8_t bytes[4] = {widen(frame.colours[i][0]), widen(frame.colours[i][1]), widen(frame.colours[i][2]),
                              255};
    std::memcpy(&lut[i], bytes, 4);
  }
  uint32_t* out = reinterpret_cast<uint32_t*>(rgba);
  const std::size_t count = std::size_t(machine::screen_width) * machine::screen_height;
  for (std::size_t i = 0; i < count; ++i) out[i] = lut[frame.pixels[i] & 15];
}

}  // namespace browser

#include "machines/sim/png_shot.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "machines/common/render_frame.h"

namespace sim {

std::vector<uint8_t> screen_rgb(const machine::FrameView& view) {
  uint8_t palette[16][3];
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) palette[i][c] = common::widen_channel(view.colours[i][c] & 63);
  std::vector<uint8_t> rgb(static_cast<std::size_t>(machine::screen_width) * machine::screen_height * 3);
  for (std::size_t p = 0; p < rgb.size() / 3; ++p) std::memcpy(&rgb[p * 3], palette[view.pixels[p] & 15], 3);
  return rgb;
}

namespace {

// libpng reports errors by longjmp; nothing with a destructor lives in here.
bool encode(std::FILE* file, const std::vector<uint8_t>& rgb, std::string& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) {
    error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  png_bytep rows[machine::screen_height];
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "PNG encoding failed";
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, machine::screen_width, machine::screen_height, 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  for (int y = 0; y < machine::screen_height; ++y)
    rows[y] = const_cast<png_bytep>(&rgb[static_cast<std::size_t>(y) * machine::screen_width * 3]);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool write_png(const std::string& path, const machine::FrameView& view, std::string& error) {
  std::vector<uint8_t> rgb = screen_rgb(view);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = "cannot write shot '" + path + "': " + std::strerror(errno);
    return false;
  }
  std::string reason;
  bool ok = encode(file, rgb, reason);
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    reason = std::strerror(errno);
  }
  if (!ok) error = "cannot write shot '" + path + "': " + reason;
  return ok;
}

}  // namespace sim

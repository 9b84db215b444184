// Full-screen pictures in our own file format ("TMLDPIC1"):
//   8 bytes  magic "TMLDPIC1"
//   2 + 2    width and height, little-endian (1..640 by 1..480)
//   48       the 16 colours, red, green, blue of 6 bits each (0..63)
//   ...      the pixels row by row in runs: each byte is one run of
//            (byte >> 4) + 1 pixels of colour (byte & 15); the runs cover
//            exactly width x height pixels and nothing follows them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/screen.h"

namespace pc {

struct Picture {
  int width = 0;
  int height = 0;
  Rgb6 colours[16] = {};
  std::vector<uint8_t> pixels;  // width * height colour indices, row by row

  uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The screen as it looks now: its pixels and the 16 colours they show.
Picture picture_of_screen(const Screen& screen);

std::vector<uint8_t> encode_picture(const Picture& picture);
// Empty when the bytes are not a whole, well-formed picture.
std::optional<Picture> decode_picture(const std::vector<uint8_t>& bytes);

bool write_picture_file(const std::string& path, const Picture& picture);
// Empty when the file is missing, unreadable or malformed.
std::optional<Picture> read_picture_file(const std::string& path);

}  // namespace pc

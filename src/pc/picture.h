// Full-screen pictures in our own file format ("TMLDPIC1"):
//   8 bytes  magic "TMLDPIC1"
//   2 + 2    width and height, little-endian (1..640 by 1..480)
//   48       the 16 colours, red, green, blue of 6 bits each (0..63)
//   ...      the pixels row by row in runs: each byte is one run of
//            (byte >> 4) + 1 pixels of colour (byte & 15); the runs cover
//            exactly width x height pixels and nothing follows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/screen.h"

namespace pc {

struct PictureHeader {
  int width = 0;
  int height = 0;
  Rgb6 colours[16] = {};
};

struct Picture : PictureHeader {
  std::vector<uint8_t> pixels;  // width * height colour indices, row by row

  uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The screen as it looks now: its pixels and the 16 colours they show.
Picture picture_of_screen(const Screen& screen);

std::vector<uint8_t> encode_picture(const Picture& picture);
// Empty when the bytes are not a whole, well-formed picture.
std::optional<Picture> decode_picture(const std::vector<uint8_t>& bytes);

bool write_picture_file(const std::string& path, const Picture& picture);
// Empty when the file is missing, unreadable, not a regular file or malformed.
std::optional<Picture> read_picture_file(const std::string& path);

// One run of pixels: `length` pixels of `colour` from pixel index `first`
// (row by row) on; a run may go on past the end of a row.
using PictureRuns = std::function<void(size_t first, size_t length, uint8_t colour)>;

// A picture file checked whole and kept open, so that it can be shown without
// holding its pixels: the file is read in small pieces, once to check it and
// again for each showing.
class PictureFile {
 public:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };

  // Empty when the file is missing, unreadable, not a regular file or malformed.
  static std::optional<PictureFile> open(const std::string& path);

  const PictureHeader& header() const { return header_; }
  // Reads the pixels again and hands on their runs, in order. Should the file
  // have changed since it was checked, the runs stop where it no longer reads
  // as a picture with the checked header, and the result is false.
  bool read_runs(const PictureRuns& runs);

 private:
  PictureFile(std::unique_ptr<std::FILE, Closer> file, const PictureHeader& header)
      : file_(std::move(file)), header_(header) {}

  std::unique_ptr<std::FILE, Closer> file_;
  PictureHeader header_;
};

}  // namespace pc

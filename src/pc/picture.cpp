#include "pc/picture.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace pc {

namespace {

constexpr char magic[8] = {'T', 'M', 'L', 'D', 'P', 'I', 'C', '1'};
constexpr size_t header_size = sizeof magic + 4 + 16 * 3;
constexpr int max_run = 16;

// The largest well-formed file: one byte per pixel.
constexpr size_t max_file_size = header_size + size_t(screen_width) * screen_height;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

Picture picture_of_screen(const Screen& screen) {
  Picture picture;
  picture.width = screen_width;
  picture.height = screen_height;
  for (int i = 0; i < 16; ++i) picture.colours[i] = screen.colour_of(i);
  picture.pixels.assign(&screen.pixels[0][0], &screen.pixels[0][0] + screen_width * screen_height);
  for (auto& p : picture.pixels) p &= 15;
  return picture;
}

std::vector<uint8_t> encode_picture(const Picture& picture) {
  std::vector<uint8_t> out(magic, magic + sizeof magic);
  out.push_back(uint8_t(picture.width));
  out.push_back(uint8_t(picture.width >> 8));
  out.push_back(uint8_t(picture.height));
  out.push_back(uint8_t(picture.height >> 8));
  for (const Rgb6& c : picture.colours) {
    out.push_back(c.r & 63);
    out.push_back(c.g & 63);
    out.push_back(c.b & 63);
  }
  const size_t n = picture.pixels.size();
  for (size_t i = 0; i < n;) {
    const uint8_t colour = picture.pixels[i] & 15;
    size_t run = 1;
    while (run < max_run && i + run < n && (picture.pixels[i + run] & 15) == colour) ++run;
    out.push_back(uint8_t((run - 1) << 4 | colour));
    i += run;
  }
  return out;
}

std::optional<Picture> decode_picture(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < header_size || std::memcmp(bytes.data(), magic, sizeof magic) != 0) return std::nullopt;
  const uint8_t* p = bytes.data() + sizeof magic;
  Picture picture;
  picture.width = p[0] | p[1] << 8;
  picture.height = p[2] | p[3] << 8;
  if (picture.width < 1 || picture.width > screen_width || picture.height < 1 ||
      picture.height > screen_height)
    return std::nullopt;
  p += 4;
  for (Rgb6& c : picture.colours) {
    if (p[0] > 63 || p[1] > 63 || p[2] > 63) return std::nullopt;
    c = Rgb6{p[0], p[1], p[2]};
    p += 3;
  }
  const size_t total = size_t(picture.width) * size_t(picture.height);
  picture.pixels.reserve(total);
  for (size_t i = header_size; i < bytes.size(); ++i) {
    const size_t run = (bytes[i] >> 4) + 1u;
    if (picture.pixels.size() + run > total) return std::nullopt;
    picture.pixels.insert(picture.pixels.end(), run, bytes[i] & 15);
  }
  if (picture.pixels.size() != total) return std::nullopt;
  return picture;
}

bool write_picture_file(const std::string& path, const Picture& picture) {
  const std::vector<uint8_t> bytes = encode_picture(picture);
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) return false;
  return std::fclose(f.release()) == 0;
}

std::optional<Picture> read_picture_file(const std::string& path) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return std::nullopt;
  // One byte more than the largest picture, to tell an oversized file.
  std::vector<uint8_t> bytes(max_file_size + 1);
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), f.get());
  if (got > max_file_size || std::ferror(f.get())) return std::nullopt;
  bytes.resize(got);
  return decode_picture(bytes);
}

}  // namespace pc

/*
 * Turns pictures into run-coded bytes and back, in memory or in files. Reading goes through a
 * Parser, which checks the bytes in pieces of any size and passes the runs to an optional
 * callback. decode_picture and read_picture_file gather those runs into pixels; PictureFile parses
 * without a callback when opened and again with one for each read_runs. Accepting every piece is
 * not enough: whole() must hold at the end, because feed cannot tell a picture that stops short
 * from one still arriving.
 */
#include "pc/picture.h"

#include <algorithm>
#include <cstring>

#include "pc/regular_file.h"

namespace pc {

namespace {

constexpr char magic[8] = {'T', 'M', 'L', 'D', 'P', 'I', 'C', '1'};
// 8 + 4 + 48 = 60 bytes.
constexpr size_t header_size = sizeof magic + 4 + 16 * 3;
// Four bits hold the run length less one, so 16 is the longest run.
constexpr int max_run = 16;
constexpr size_t chunk_size = 4096;

using File = std::unique_ptr<std::FILE, PictureFile::Closer>;

bool same_header(const PictureHeader& a, const PictureHeader& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int i = 0; i < 16; ++i)
    if (a.colours[i].r != b.colours[i].r || a.colours[i].g != b.colours[i].g ||
        a.colours[i].b != b.colours[i].b)
      return false;
  return true;
}

// Checks a picture's bytes as they come, piece by piece, and hands on its runs.
class Parser {
 public:
  // With `expected`, only a picture with that header is well-formed.
  explicit Parser(const PictureHeader* expected = nullptr) : expected_(expected) {}

  // Takes the next bytes; false, now and from then on, once they cannot be
  // part of a well-formed picture. Runs are handed on only while they fit.
  bool feed(const uint8_t* bytes, size_t size, const PictureRuns* runs) {
    // The header may arrive split over several calls, so it is collected in head_ and checked once
    // complete. Bytes left over in the same piece go on to the pixel loop.
    if (ok_ && size > 0 && head_size_ < header_size) {
      const size_t n = std::min(size, header_size - head_size_);
      std::memcpy(head_ + head_size_, bytes, n);
      head_size_ += n;
      bytes += n;
      size -= n;
      if (head_size_ == header_size) ok_ = take_header();
    }
    for (size_t i = 0; ok_ && i < size; ++i) {
      // The byte 0x3A is a run of 4 pixels in colour 10.
      const size_t run = (bytes[i] >> 4) + 1u;
      // done_ never passes total_, so the subtraction cannot wrap. A surplus run is refused here
      // before it is handed on, which also catches bytes after the last pixel.
      if (run > total_ - done_) {
        ok_ = false;
        break;
      }
      if (runs != nullptr) (*runs)(done_, run, bytes[i] & 15);
      done_ += run;
    }
    return ok_;
  }

  // The bytes so far are one whole, well-formed picture.
  bool whole() const { return ok_ && head_size_ == header_size && done_ == total_; }
  const PictureHeader& header() const { return header_; }

 private:
  bool take_header() {
    if (std::memcmp(head_, magic, sizeof magic) != 0) return false;
    const uint8_t* p = head_ + sizeof magic;
    header_.width = p[0] | p[1] << 8;
    header_.height = p[2] | p[3] << 8;
    // These bounds also limit total_, and with it the memory that filling() reserves for a file's
    // claimed size.
    if (header_.width < 1 || header_.width > screen_width || header_.height < 1 ||
        header_.height > screen_height)
      return false;
    p += 4;
    for (Rgb6& c : header_.colours) {
      if (p[0] > 63 || p[1] > 63 || p[2] > 63) return false;
      c = Rgb6{p[0], p[1], p[2]};
      p += 3;
    }
    if (expected_ != nullptr && !same_header(header_, *expected_)) return false;
    total_ = size_t(header_.width) * size_t(header_.height);
    return true;
  }

  const PictureHeader* expected_;
  uint8_t head_[header_size] = {};
  size_t head_size_ = 0;
  PictureHeader header_;
  size_t total_ = 0;
  size_t done_ = 0;
  bool ok_ = true;
};

// Runs that fill `picture`'s pixels, once the parser knows their number.
PictureRuns filling(Picture& picture, const Parser& parser) {
  // Holds references to both arguments, so picture and parser must outlive the returned function.
  // The space is reserved at the first run, because the size is unknown until the header has been
  // parsed.
  return [&picture, &parser](size_t, size_t length, uint8_t colour) {
    if (picture.pixels.empty())
      picture.pixels.reserve(size_t(parser.header().width) * size_t(parser.header().height));
    picture.pixels.insert(picture.pixels.end(), length, colour);
  };
}

File open_unbuffered(const std::string& path) {
  File file(open_regular_file(path.c_str()));
  // The pieces are read straight into our own small buffer.
  if (file && std::setvbuf(file.get(), nullptr, _IONBF, 0) != 0) file.reset();
  return file;
}

// Feeds the whole file, from its start, through the parser in small pieces.
// True when it read as one whole, well-formed picture.
bool parse_file(std::FILE* file, Parser& parser, const PictureRuns* runs) {
  // Starting over from the beginning lets one open file be parsed many times.
  if (std::fseek(file, 0, SEEK_SET) != 0) return false;
  // Drops an error left by an earlier pass, which the ferror test below would otherwise report
  // again.
  std::clearerr(file);
  uint8_t chunk[chunk_size];
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, file);
    if (!parser.feed(chunk, got, runs)) return false;
    // A short read is the end of the file or an error. A file of exactly 4096 bytes needs a second
    // read, which gets 0 bytes and ends here.
    if (got < sizeof chunk) return std::ferror(file) == 0 && parser.whole();
  }
}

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

// Checks nothing: the result decodes only if the sides are in range and pixels holds width *
// height entries.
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
  // Runs ignore row ends. Twenty pixels of colour 3 become 0xF3 for sixteen and 0x33 for the other
  // four.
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
  Picture picture;
  Parser parser;
  const PictureRuns fill = filling(picture, parser);
  if (!parser.feed(bytes.data(), bytes.size(), &fill) || !parser.whole()) return std::nullopt;
  // Assigns only the header part, leaving the pixels gathered by the callback in place.
  static_cast<PictureHeader&>(picture) = parser.header();
  return picture;
}

bool write_picture_file(const std::string& path, const Picture& picture) {
  const std::vector<uint8_t> bytes = encode_picture(picture);
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) return false;
  // Buffered bytes may fail to reach the file until it is closed, so the result of fclose counts
  // too. release() keeps the File from closing it a second time.
  return std::fclose(f.release()) == 0;
}

std::optional<Picture> read_picture_file(const std::string& path) {
  const File file = open_unbuffered(path);
  if (!file) return std::nullopt;
  Picture picture;
  Parser parser;
  const PictureRuns fill = filling(picture, parser);
  if (!parse_file(file.get(), parser, &fill)) return std::nullopt;
  static_cast<PictureHeader&>(picture) = parser.header();
  return picture;
}

std::optional<PictureFile> PictureFile::open(const std::string& path) {
  File file = open_unbuffered(path);
  if (!file) return std::nullopt;
  Parser parser;
  // Without a callback the pass only checks, so no pixels are kept in memory.
  if (!parse_file(file.get(), parser, nullptr)) return std::nullopt;
  return PictureFile(std::move(file), parser.header());
}

bool PictureFile::read_runs(const PictureRuns& runs) {
  // The parser keeps a pointer to header_ and refuses a file whose size or colours now differ,
  // before any run is handed on.
  Parser parser(&header_);
  return parse_file(file_.get(), parser, &runs);
}

}  // namespace pc

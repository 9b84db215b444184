#include "machines/sim/png_shot.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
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

// Where the encoder writes, and the system's reason when a write failed.
struct Sink {
  std::FILE* file;
  int error = 0;
};

void write_bytes(png_structp png, png_bytep data, png_size_t size) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, size, sink->file) == size) return;
  sink->error = errno != 0 ? errno : EIO;
  png_error(png, "write failed");
}

void flush_bytes(png_structp png) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  if (std::fflush(sink->file) == 0) return;
  sink->error = errno;
  png_error(png, "write failed");
}

// libpng's own messages would be a second line: the caller reports the failure.
void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp; nothing with a destructor lives in here.
bool encode(Sink& sink, const std::vector<uint8_t>& rgb, std::string& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
  if (png == nullptr) {
    error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  png_bytep rows[machine::screen_height];
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = sink.error != 0 ? std::strerror(sink.error) : "PNG encoding failed";
    return false;
  }
  png_set_write_fn(png, &sink, write_bytes, flush_bytes);
  png_set_IHDR(png, info, machine::screen_width, machine::screen_height, 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  for (int y = 0; y < machine::screen_height; ++y)
    rows[y] = const_cast<png_bytep>(&rgb[static_cast<std::size_t>(y) * machine::screen_width * 3]);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The usual permissions of a new file: 0666 less the umask.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Writes the picture to a new temporary file beside `path`; its name, or a
// reason.
bool write_temporary(const std::string& path, const std::vector<uint8_t>& rgb, std::string& temporary,
                     std::string& reason) {
  temporary = path + ".tmp.XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  std::FILE* file = ::fchmod(fd, new_file_mode()) == 0 ? ::fdopen(fd, "wb") : nullptr;
  if (file == nullptr) {
    reason = std::strerror(errno);
    ::close(fd);
    return false;
  }
  Sink sink{file};
  bool ok = encode(sink, rgb, reason);
  errno = 0;
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    reason = std::strerror(errno);
  }
  return ok;
}

}  // namespace

// The shot appears whole or not at all: a failed write (a full disk) leaves
// what was there before.
bool write_png(const std::string& path, const machine::FrameView& view, std::string& error) {
  std::string temporary, reason;
  bool ok = write_temporary(path, screen_rgb(view), temporary, reason);
  if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    reason = std::strerror(errno);
  }
  if (!ok) {
    if (!temporary.empty()) ::unlink(temporary.c_str());
    error = "cannot write shot '" + path + "': " + reason;
  }
  return ok;
}

}  // namespace sim

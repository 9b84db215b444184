// Draws the desktop icon, a small spectrum of bars with peak markers, and
// writes it as a 48 x 48 RGBA PNG: tormeld-make-icon FILE
#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int size = 48;

struct Rgba {
  // Rows of these go to libpng as raw bytes, so the order must stay r, g, b, a.
  uint8_t r, g, b, a;
};

constexpr Rgba backdrop{0, 0, 40, 255}, frame{170, 170, 170, 255}, peak{255, 36, 36, 255};

// Bar colour by height: green at the base through yellow to orange at the top.
Rgba bar_colour(int row_from_base) {
  if (row_from_base < 14) return {0, 200, 60, 255};
  if (row_from_base < 26) return {150, 220, 0, 255};
  if (row_from_base < 34) return {240, 224, 0, 255};
  return {255, 136, 0, 255};
}

std::vector<Rgba> draw() {
  std::vector<Rgba> pixels(size * size, backdrop);
  auto at = [&](int x, int y) -> Rgba& { return pixels[y * size + x]; };
  for (int i = 0; i < size; ++i) at(i, 0) = at(i, size - 1) = at(0, i) = at(size - 1, i) = frame;

  // Bars sit every 4 columns, so the tenth starts at 4 + 9 * 4 = 40 and ends at 42. Heights must
  // not exceed 38: that bar's peak falls on row 42 - 38 - 3 = 1, just under the frame.
  constexpr std::array<int, 10> heights{18, 30, 38, 33, 24, 27, 20, 14, 10, 6};
  constexpr int base = 42, width = 3, gap = 1, left = 4;
  for (std::size_t b = 0; b < heights.size(); ++b) {
    const int x0 = left + int(b) * (width + gap);
    for (int x = x0; x < x0 + width; ++x) {
      for (int h = 0; h < heights[b]; ++h) at(x, base - h) = bar_colour(h);
      // Three backdrop rows stay between the bar's top, at base - heights[b] + 1, and its peak.
      at(x, base - heights[b] - 3) = peak;
    }
  }
  return pixels;
}

bool write_png(const char* path, const std::vector<Rgba>& pixels) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // Null here means either libpng structure could not be created.
  bool ok = info != nullptr;
  // A libpng error jumps back here with a nonzero value, so the else branch records the failure
  // and the cleanup below still runs.
  if (ok && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y)
      png_write_row(png, reinterpret_cast<png_const_bytep>(&pixels[std::size_t(y) * size]));
    png_write_end(png, nullptr);
  } else {
    ok = false;
  }
  png_destroy_write_struct(&png, &info);
  // Closing comes first so that it happens even after an error; a failed final flush also counts
  // as failure.
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tormeld-make-icon FILE\n");
    return 2;
  }
  if (!write_png(argv[1], draw())) {
    std::fprintf(stderr, "tormeld-make-icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

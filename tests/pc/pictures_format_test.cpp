// The picture file format: round trips and malformed files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "pc/picture.h"
#include "pictures_scratch.h"

namespace {

pc::Picture test_picture(int width, int height) {
  pc::Picture p;
  p.width = width;
  p.height = height;
  for (int i = 0; i < 16; ++i) p.colours[i] = pc::Rgb6{uint8_t(i * 4), uint8_t(63 - i), uint8_t(i * 3 % 64)};
  p.pixels.resize(size_t(width) * size_t(height));
  // Long runs (longer than one run byte holds), single pixels and runs across row ends.
  for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = uint8_t(i < 40 ? 3 : (i / 7 + i % 3) % 16);
  return p;
}

void expect_same(const pc::Picture& a, const pc::Picture& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(a.colours[i].r, b.colours[i].r);
    EXPECT_EQ(a.colours[i].g, b.colours[i].g);
    EXPECT_EQ(a.colours[i].b, b.colours[i].b);
  }
  EXPECT_EQ(a.pixels, b.pixels);
}

TEST(PictureFormat, RoundTripsThroughBytesAndFiles) {
  pictures_testing::Scratch dir;
  for (auto [w, h] : {std::pair{640, 480}, {1, 1}, {17, 3}}) {
    const pc::Picture p = test_picture(w, h);
    const auto decoded = pc::decode_picture(pc::encode_picture(p));
    ASSERT_TRUE(decoded.has_value()) << w << "x" << h;
    expect_same(*decoded, p);
    const std::string path = dir.path("p.dat");
    ASSERT_TRUE(pc::write_picture_file(path, p));
    const auto read = pc::read_picture_file(path);
    ASSERT_TRUE(read.has_value());
    expect_same(*read, p);
  }
}

TEST(PictureFormat, RunsKeepAFlatPictureSmall) {
  pc::Picture p = test_picture(640, 480);
  std::fill(p.pixels.begin(), p.pixels.end(), 0);
  EXPECT_LT(pc::encode_picture(p).size(), 640u * 480 / 15);
}

TEST(PictureFormat, TheScreenBecomesAPictureOfTheColoursItShows) {
  pc::Screen s;
  s.pixels[0][0] = 6;
  s.pixels[479][639] = 9;
  s.registers[20] = pc::Rgb6{1, 2, 3};
  const pc::Picture p = pc::picture_of_screen(s);
  EXPECT_EQ(p.width, 640);
  EXPECT_EQ(p.height, 480);
  EXPECT_EQ(p.at(0, 0), 6);
  EXPECT_EQ(p.at(639, 479), 9);
  EXPECT_EQ(p.colours[6].b, 3);
  EXPECT_EQ(p.colours[9].b, 63);
}

using Bytes = std::vector<uint8_t>;

struct Malformed {
  const char* name;
  Bytes (*make)(Bytes good);
};

class MalformedPicture : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedPicture, IsRejected) {
  const Bytes good = pc::encode_picture(test_picture(20, 10));
  ASSERT_TRUE(pc::decode_picture(good).has_value());
  const Bytes bad = GetParam().make(good);
  EXPECT_FALSE(pc::decode_picture(bad).has_value());
  pictures_testing::Scratch dir;
  const std::string path = dir.path("bad.dat");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bad.data()), std::streamsize(bad.size()));
  EXPECT_FALSE(pc::read_picture_file(path).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Files, MalformedPicture,
    testing::Values(Malformed{"empty", [](Bytes) { return Bytes{}; }},
                    Malformed{"magic_only", [](Bytes b) { return Bytes(b.begin(), b.begin() + 8); }},
                    Malformed{"wrong_magic",
                              [](Bytes b) {
                                b[0] = 'X';
                                return b;
                              }},
                    Malformed{"header_cut", [](Bytes b) { return Bytes(b.begin(), b.begin() + 30); }},
                    Malformed{"no_pixels", [](Bytes b) { return Bytes(b.begin(), b.begin() + 60); }},
                    Malformed{"pixels_cut",
                              [](Bytes b) {
                                b.pop_back();
                                return b;
                              }},
                    Malformed{"trailing_bytes",
                              [](Bytes b) {
                                b.push_back(0);
                                return b;
                              }},
                    Malformed{"last_run_too_long",
                              [](Bytes b) {
                                b.back() |= 0xF0;
                                return b;
                              }},
                    Malformed{"zero_width",
                              [](Bytes b) {
                                b[8] = b[9] = 0;
                                return b;
                              }},
                    Malformed{"zero_height",
                              [](Bytes b) {
                                b[10] = b[11] = 0;
                                return b;
                              }},
                    Malformed{"wider_than_the_screen",
                              [](Bytes b) {
                                b[8] = 0x81;
                                b[9] = 0x02;
                                return b;
                              }},
                    Malformed{"colour_above_63",
                              [](Bytes b) {
                                b[12 + 3 * 5 + 1] = 64;
                                return b;
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureFormat, MissingFilesAndFoldersReadAsNoPicture) {
  pictures_testing::Scratch dir;
  EXPECT_FALSE(pc::read_picture_file(dir.path("none.dat")).has_value());
  EXPECT_FALSE(pc::read_picture_file(dir.path("")).has_value()) << "a folder";
}

TEST(PictureFormat, OversizedFilesAreRejectedUnread) {
  pictures_testing::Scratch dir;
  Bytes b = pc::encode_picture(test_picture(640, 480));
  b.resize(4u << 20, 0);
  std::ofstream(dir.path("big.dat"), std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  EXPECT_FALSE(pc::read_picture_file(dir.path("big.dat")).has_value());
}

// The title and closing pictures that the build draws.
TEST(BuiltPictures, AreFullScreenPicturesWithContent) {
  std::set<std::vector<uint8_t>> seen;
  for (const char* name : {"kvimo1.dat", "kvimo2.dat"}) {
    const std::filesystem::path path = std::filesystem::path(TORMELD_BUILD_DIR) / name;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not built (target tormeld_pictures)";
    const auto p = pc::read_picture_file(path.string());
    ASSERT_TRUE(p.has_value()) << name;
    EXPECT_EQ(p->width, 640);
    EXPECT_EQ(p->height, 480);
    std::set<uint8_t> used(p->pixels.begin(), p->pixels.end());
    EXPECT_GE(used.size(), 10u) << name << " uses few colours";
    std::set<std::tuple<int, int, int>> colours;
    for (const pc::Rgb6& c : p->colours) colours.insert({c.r, c.g, c.b});
    EXPECT_EQ(colours.size(), 16u) << name << " repeats a colour";
    EXPECT_TRUE(seen.insert(p->pixels).second) << "the two pictures are the same";
  }
}

}  // namespace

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

// Each colour part stays within the format's 0..63: the largest are 60, 63 and 45. The first 40
// pixels have colour 3, so at 17x3 they cover two rows and six pixels of the third. From pixel 40
// on, neighbours always differ, which makes each of those pixels a run of its own.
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

// Runs that append to `pixels`, each where the last one ended.
pc::PictureRuns collecting(std::vector<uint8_t>& pixels) {
  // The callback holds a reference, so the vector must outlive it. A gap, an overlap or a run out
  // of order fails the assertion, which leaves only the lambda: that run is not appended, and the
  // caller's comparison of the pixels fails as well.
  return [&pixels](size_t first, size_t length, uint8_t colour) {
    ASSERT_EQ(first, pixels.size());
    pixels.insert(pixels.end(), length, colour);
  };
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
  // Three readers must agree on each size: decode_picture on bytes in memory, read_picture_file on
  // a whole file, and PictureFile, which has the header after the open and hands out the pixels
  // later as runs.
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
    auto file = pc::PictureFile::open(path);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->header().width, w);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(file->header().colours[i].g, p.colours[i].g);
    // Each read_runs starts again at the first pixel, so one open file can be shown more than
    // once.
    for (int showing = 0; showing < 2; ++showing) {
      std::vector<uint8_t> pixels;
      EXPECT_TRUE(file->read_runs(collecting(pixels)));
      EXPECT_EQ(pixels, p.pixels) << "showing " << showing;
    }
  }
}

TEST(PictureFormat, RunsKeepAFlatPictureSmall) {
  pc::Picture p = test_picture(640, 480);
  std::fill(p.pixels.begin(), p.pixels.end(), 0);
  // The limit is 20480 bytes. Run bytes of at most 15 pixels would need all of that before the
  // header; at 16 pixels each they need 19200, and with the 60 header bytes that fits.
  EXPECT_LT(pc::encode_picture(p).size(), 640u * 480 / 15);
}

TEST(PictureFormat, TheScreenBecomesAPictureOfTheColoursItShows) {
  pc::Screen s;
  s.pixels[0][0] = 6;
  // The screen is indexed by row and then column, while at() takes x first, so this is at(639,
  // 479).
  s.pixels[479][639] = 9;
  // In the standard VGA palette colour 6 shows colour register 20, not register 6. The picture has
  // to follow that step, so the 3 set here must turn up in colours[6].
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
  // A plain function pointer, so the lambdas in the list below capture nothing. It gets its own
  // copy of the good bytes to edit.
  Bytes (*make)(Bytes good);
};

class MalformedPicture : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedPicture, IsRejected) {
  const Bytes good = pc::encode_picture(test_picture(20, 10));
  // Shows that the unedited bytes decode, so that a rejection below comes from the edit alone.
  ASSERT_TRUE(pc::decode_picture(good).has_value());
  const Bytes bad = GetParam().make(good);
  EXPECT_FALSE(pc::decode_picture(bad).has_value());
  pictures_testing::Scratch dir;
  const std::string path = dir.path("bad.dat");
  // The stream is a temporary that closes at the end of this statement, so the bytes are in the
  // file before it is read.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bad.data()), std::streamsize(bad.size()));
  EXPECT_FALSE(pc::read_picture_file(path).has_value());
  EXPECT_FALSE(pc::PictureFile::open(path).has_value());
}

// The edits follow the layout: 8 bytes of magic, width at 8 and height at 10 as two bytes each
// with the low one first, 16 colours of three bytes from 12 on, and from byte 60 one byte for each
// run. Cutting at 30 therefore ends among the colours, and cutting at 60 leaves a whole header
// without runs.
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
                                // The high four bits hold the run length. Pixel 198 has colour 12
                                // and pixel 199 has 13, so the last run is a single pixel, and a
                                // greater length reaches past the end of the picture.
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
                                // 0x0281 is 641, one more than the screen is wide.
                                b[8] = 0x81;
                                b[9] = 0x02;
                                return b;
                              }},
                    Malformed{"colour_above_63",
                              [](Bytes b) {
                                // The second part of colour 5, set one above the highest level.
                                b[12 + 3 * 5 + 1] = 64;
                                return b;
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureFormat, MissingFilesAndFoldersReadAsNoPicture) {
  pictures_testing::Scratch dir;
  EXPECT_FALSE(pc::read_picture_file(dir.path("none.dat")).has_value());
  // A case apart from a missing file: on Linux a folder can be opened for reading and fails only
  // at the first read.
  EXPECT_FALSE(pc::read_picture_file(dir.path("")).has_value()) << "a folder";
  EXPECT_FALSE(pc::PictureFile::open(dir.path("none.dat")).has_value());
  EXPECT_FALSE(pc::PictureFile::open(dir.path("")).has_value()) << "a folder";
}

// Rewrites an existing file in place, so a reader that already has it open meets the new contents.
// The stream closes before the function returns.
void write_bytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Files are read in 4 KB pieces: a picture of single-pixel runs whose file is
// exactly two pieces long (60 header bytes and 8132 runs), cut or grown there.
struct PieceEdge {
  const char* name;
  long size_change;
  bool well_formed;
};

class PictureAtAPieceEdge : public testing::TestWithParam<PieceEdge> {};

TEST_P(PictureAtAPieceEdge, ReadsOnlyWhenWhole) {
  pc::Picture p = test_picture(107, 76);
  // Neighbouring pixels differ, so no two share a run: 107 * 76 = 8132 run bytes, and 60 more for
  // the header make 8192.
  for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = uint8_t(i % 16);
  Bytes bytes = pc::encode_picture(p);
  ASSERT_EQ(bytes.size(), 2u * 4096);
  // The change may be negative, so the sum is formed as a signed number. Added bytes come after a
  // picture that is already complete, which makes the file too long whatever they hold.
  bytes.resize(size_t(long(bytes.size()) + GetParam().size_change), 0x0F);
  pictures_testing::Scratch dir;
  write_bytes(dir.path("p.dat"), bytes);
  const auto read = pc::read_picture_file(dir.path("p.dat"));
  EXPECT_EQ(read.has_value(), GetParam().well_formed);
  if (read) expect_same(*read, p);
  EXPECT_EQ(pc::PictureFile::open(dir.path("p.dat")).has_value(), GetParam().well_formed);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PictureAtAPieceEdge,
                         testing::Values(PieceEdge{"exactly_two_pieces", 0, true},
                                         PieceEdge{"last_byte_missing", -1, false},
                                         PieceEdge{"one_piece", -4096, false},
                                         PieceEdge{"one_byte_more", 1, false},
                                         PieceEdge{"one_piece_more", 4096, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The file of a checked picture changes before it is read again for showing.
struct Change {
  const char* name;
  void (*make)(const std::string& path, Bytes good);
  // How much the callback has received by the time read_runs notices the change.
  enum { none, some, all } pixels_handed_on;
  // The expected answer of read_runs. It can be false although all pixels were handed on, when the
  // fault lies behind the last one.
  bool still_whole;
};

class ChangedPictureFile : public testing::TestWithParam<Change> {};

TEST_P(ChangedPictureFile, HandsOnOnlyRunsOfTheCheckedPicture) {
  const pc::Picture p = test_picture(20, 10);
  const Bytes good = pc::encode_picture(p);
  pictures_testing::Scratch dir;
  const std::string path = dir.path("p.dat");
  write_bytes(path, good);
  auto file = pc::PictureFile::open(path);
  ASSERT_TRUE(file.has_value());
  GetParam().make(path, good);
  std::vector<uint8_t> pixels;
  EXPECT_EQ(file->read_runs(collecting(pixels)), GetParam().still_whole);
  // Must hold before the comparison below, which reads as many pixels from p as were handed on.
  ASSERT_LE(pixels.size(), p.pixels.size());
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), p.pixels.begin()))
      << "runs that the file did not hold";
  switch (GetParam().pixels_handed_on) {
    case Change::none:
      EXPECT_EQ(pixels.size(), 0u);
      break;
    case Change::some:
      EXPECT_GT(pixels.size(), 0u);
      EXPECT_LT(pixels.size(), p.pixels.size());
      break;
    case Change::all:
      EXPECT_EQ(pixels.size(), p.pixels.size());
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Races, ChangedPictureFile,
    testing::Values(Change{"cut_in_half",
                           [](const std::string& path, Bytes b) {
                             // The 160 pixels after the first 40 take a byte each, so the file has
                             // over 220 bytes. Half of it still holds the 60 header bytes and some
                             // of the runs, but not all.
                             b.resize(b.size() / 2);
                             write_bytes(path, b);
                           },
                           Change::some, false},
                    Change{"emptied", [](const std::string& path, Bytes) { write_bytes(path, {}); },
                           Change::none, false},
                    Change{"now_a_full_screen_picture",
                           [](const std::string& path, Bytes) {
                             // Well formed in itself, but its header is not the one that was
                             // checked, so no run is handed on.
                             write_bytes(path, pc::encode_picture(test_picture(640, 480)));
                           },
                           Change::none, false},
                    Change{"a_colour_changed",
                           [](const std::string& path, Bytes b) {
                             // Byte 57 belongs to colour 15 and stays within 0..63, so only a
                             // comparison with the checked header can tell the difference.
                             b[12 + 3 * 15] ^= 1;
                             write_bytes(path, b);
                           },
                           Change::none, false},
                    Change{"bytes_added",
                           [](const std::string& path, Bytes b) {
                             // The extra byte comes to light only after the last run, when all 200
                             // pixels are out.
                             b.push_back(0);
                             write_bytes(path, b);
                           },
                           Change::all, false},
                    Change{"replaced_by_another_file",
                           [](const std::string& path, Bytes) {
                             write_bytes(path + ".new", pc::encode_picture(test_picture(640, 480)));
                             // The rename gives the name to a new file, while the open one keeps
                             // its contents. The reader goes on with the file it opened and finds
                             // the picture whole.
                             std::filesystem::rename(path + ".new", path);
                           },
                           Change::all, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureFormat, OversizedFilesAreRejectedUnread) {
  pictures_testing::Scratch dir;
  Bytes b = pc::encode_picture(test_picture(640, 480));
  // 4194304 bytes, far above the longest well-formed file: 307200 one-pixel runs and the header
  // come to 307260.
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
    // The skip leaves the whole test and not just this round, so without the first picture the
    // second is not looked at either.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not built (target tormeld_pictures)";
    const auto p = pc::read_picture_file(path.string());
    ASSERT_TRUE(p.has_value()) << name;
    EXPECT_EQ(p->width, 640);
    EXPECT_EQ(p->height, 480);
    // Counts the colour numbers that pixels use; the set further down counts different colours in
    // the table, used or not.
    std::set<uint8_t> used(p->pixels.begin(), p->pixels.end());
    EXPECT_GE(used.size(), 10u) << name << " uses few colours";
    std::set<std::tuple<int, int, int>> colours;
    for (const pc::Rgb6& c : p->colours) colours.insert({c.r, c.g, c.b});
    EXPECT_EQ(colours.size(), 16u) << name << " repeats a colour";
    // The insertion reports false when the same pixels are already in the set.
    EXPECT_TRUE(seen.insert(p->pixels).second) << "the two pictures are the same";
  }
}

}  // namespace

// The picture child programs: lookup, the viewer's switches, and what the
// program finds on the screen and in the keyboard afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pc/console.h"
#include "pc/graphics.h"
#include "pc/pclog.h"
#include "pc/picture.h"
#include "pc/picture_viewer.h"
#include "pc/programs.h"
#include "pc/screen.h"
#include "pictures_scratch.h"
#include "support/script_machine.h"

namespace {

using testing_support::ScriptMachine;

// Remembers the colour that index 1 shows each time the viewer waits.
class RecordingMachine : public ScriptMachine {
 public:
  void wait_until(uint64_t deadline_us) override {
    // Taken before the wait, so it is the colour that stays visible during it.
    shown.push_back(pc::screen().colour_of(1).r);
    ScriptMachine::wait_until(deadline_us);
  }
  std::vector<int> shown;
};

// Row 0 runs through all 16 colours and the rest is `fill`. The red part of colour i is 40 + i, so
// colour 1 shows 41 and colour 12 shows 52; tests below rely on these numbers.
pc::Picture picture(uint8_t fill) {
  pc::Picture p;
  p.width = 640;
  p.height = 480;
  for (int i = 0; i < 16; ++i) p.colours[i] = pc::Rgb6{uint8_t(40 + i), uint8_t(i), uint8_t(63 - i)};
  p.pixels.assign(640 * 480, fill);
  for (int x = 0; x < 640; ++x) p.pixels[size_t(x)] = uint8_t(x % 16);
  return p;
}

class ViewerTest : public testing::Test {
 protected:
  void SetUp() override {
    // A quit request outlives the test that makes it and would cut short the holds of later ones,
    // so it is cleared at both ends.
    machine::clear_quit_request();
    machine::install(&m);
    pc::reset_keyboard();
    pc::set_log_sink([this](std::string_view line) { log.emplace_back(line); });
    pc::set_program_dirs({dir.dir().string()});
    int driver = VGA, mode = VGAHI;
    initgraph(&driver, &mode, "");
  }
  // Runs while the members still exist: the log sink writes to `log` and the installed machine is
  // `m`, so both must be let go before the fixture is destroyed.
  void TearDown() override {
    pc::set_program_dirs({});
    pc::set_log_sink(nullptr);
    pc::reset_keyboard();
    machine::install(nullptr);
    machine::clear_quit_request();
  }

  // Runs the picture `name` with the switches; returns its status.
  int run(const char* name, std::vector<const char*> switches) {
    // Pads the list with nulls. spawnl stops at the first null, so a short list ends early, and at
    // most five switches are passed on.
    switches.resize(6, nullptr);
    return spawnl(P_WAIT, name, name, switches[0], switches[1], switches[2], switches[3], switches[4],
                  nullptr);
  }
  // Virtual time from the script machine, which is new for each test; no test really waits.
  uint64_t elapsed_ms() { return m.now_us() / 1000; }
  static int pixel(int x, int y) { return pc::screen().pixels[y][x]; }

  RecordingMachine m;
  pictures_testing::Scratch dir;
  std::vector<std::string> log;
};

TEST_F(ViewerTest, AMissingPictureReturnsAtOnceAndTouchesNothing) {
  setfillstyle(SOLID_FILL, 5);
  bar(0, 0, 10, 10);
  EXPECT_EQ(run("kvimo-none.dat", {"/W3", "/DIS", "/FAD", "/KEY"}), -1);
  EXPECT_EQ(m.waits, 0);
  // bar fills its far corner too, so 10,10 had colour 5 before the call and has kept it.
  EXPECT_EQ(pixel(10, 10), 5);
  EXPECT_TRUE(pc::graphics_open());
  EXPECT_EQ(log, (std::vector<std::string>{"program kvimo-none.dat /W3 /DIS /FAD /KEY",
                                           "program kvimo-none.dat missing"}));
}

TEST_F(ViewerTest, AMalformedPictureIsTreatedAsMissing) {
  pc::Picture p = picture(2);
  std::vector<uint8_t> bytes = pc::encode_picture(p);
  bytes.resize(bytes.size() / 2);
  std::FILE* f = std::fopen(dir.path("half.dat").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  // Half the file still has its whole header, so the answer shows that the pixel data is checked
  // before anything is shown.
  EXPECT_EQ(run("half.dat", {"/W3"}), -1);
  EXPECT_EQ(m.waits, 0);
  EXPECT_EQ(log.back(), "program half.dat missing");
}

TEST_F(ViewerTest, TheWorkingDirectoryComesBeforeTheProgramFolders) {
  pictures_testing::Scratch work;
  ASSERT_TRUE(pc::write_picture_file(work.path("both.dat"), picture(7)));
  ASSERT_TRUE(pc::write_picture_file(dir.path("both.dat"), picture(9)));
  ASSERT_TRUE(pc::write_picture_file(dir.path("only-there.dat"), picture(11)));
  const std::filesystem::path before = std::filesystem::current_path();
  // The working directory belongs to the whole process, and `work` is removed at the end of the
  // test. Results are therefore kept in variables and the directory is put back before the checks.
  std::filesystem::current_path(work.dir());
  const int found_here = run("both.dat", {"/W0", "/DIS"});
  // Read at once, because the next picture draws over this one.
  const int here_pixel = pixel(300, 300);
  const int found_there = run("only-there.dat", {"/W0", "/DIS"});
  const int there_pixel = pixel(300, 300);
  std::filesystem::current_path(before);
  EXPECT_EQ(found_here, 0);
  EXPECT_EQ(here_pixel, 7);
  EXPECT_EQ(found_there, 0);
  EXPECT_EQ(there_pixel, 11);
}

TEST_F(ViewerTest, ProgramFoldersAreSearchedInOrder) {
  pictures_testing::Scratch first, second;
  ASSERT_TRUE(pc::write_picture_file(second.path("p.dat"), picture(4)));
  pc::set_program_dirs({"", first.dir().string(), second.dir().string()});
  EXPECT_EQ(run("p.dat", {"/W0", "/DIS"}), 0);
  EXPECT_EQ(pixel(5, 5), 4);
  // The same name now exists in both folders. The earlier folder wins, which also shows that the
  // last place found is not remembered.
  ASSERT_TRUE(pc::write_picture_file(first.path("p.dat"), picture(3)));
  EXPECT_EQ(run("p.dat", {"/W0", "/DIS"}), 0);
  EXPECT_EQ(pixel(5, 5), 3);
}

struct HoldCase {
  const char* name;
  std::vector<const char*> switches;
  uint64_t ms;  // virtual time the picture takes
};

// Takes only the parameter interface, because TestWithParam would bring in testing::Test a second
// time beside the one from ViewerTest.
class ViewerHold : public ViewerTest, public testing::WithParamInterface<HoldCase> {};

TEST_P(ViewerHold, ShowsThePictureForItsTime) {
  ASSERT_TRUE(pc::write_picture_file(dir.path("hold.dat"), picture(1)));
  EXPECT_EQ(run("hold.dat", GetParam().switches), 0);
  // An exact match is possible because drawing takes no virtual time.
  EXPECT_EQ(elapsed_ms(), GetParam().ms);
}

// The fades add 500 ms each, so the closing case takes 3000. In the last case /X is passed over,
// and the /W without a number does not bring the default five seconds back after /W1.
INSTANTIATE_TEST_SUITE_P(Switches, ViewerHold,
                         testing::Values(HoldCase{"w3", {"/W3"}, 3000}, HoldCase{"default_five", {}, 5000},
                                         HoldCase{"w0", {"/W0"}, 0},
                                         HoldCase{"w12_lower_case", {"/w12"}, 12000},
                                         HoldCase{"closing", {"/W2", "/FAD"}, 2000 + 2 * 500},
                                         HoldCase{"key_but_none_pressed", {"/W3", "/KEY"}, 3000},
                                         HoldCase{"unknown_switch", {"/X", "/W1", "/W"}, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewerTest, AKeyEndsTheHoldEarlyAndStaysWaiting) {
  ASSERT_TRUE(pc::write_picture_file(dir.path("title.dat"), picture(1)));
  m.key_at('x', 1200 * 1000);
  EXPECT_EQ(run("title.dat", {"/W3", "/DIS", "/FAD", "/KEY"}), 0);
  // The key comes at 1200 ms and the fade out adds 500, so 1700 is the least. The full run would
  // take 500 + 3000 + 500 = 4000 ms.
  EXPECT_GE(elapsed_ms(), 500u + 1200u);
  EXPECT_LE(elapsed_ms(), 500u + 1250u + 500u);
  // The viewer looks at the key without taking it: it is still there for the program, and only
  // once.
  EXPECT_EQ(kbhit(), 1);
  EXPECT_EQ(getch(), 'x');
  EXPECT_EQ(kbhit(), 0);
}

TEST_F(ViewerTest, WithoutKeyAKeyWaitsUntilTheHoldIsOver) {
  ASSERT_TRUE(pc::write_picture_file(dir.path("closing.dat"), picture(1)));
  m.key_at(27, 300 * 1000);
  EXPECT_EQ(run("closing.dat", {"/W2"}), 0);
  EXPECT_EQ(elapsed_ms(), 2000u);
  EXPECT_EQ(getch(), 27);
}

TEST_F(ViewerTest, DisLeavesThePictureOnTheGraphicsScreen) {
  const pc::Picture p = picture(12);
  ASSERT_TRUE(pc::write_picture_file(dir.path("title.dat"), p));
  EXPECT_EQ(run("title.dat", {"/W1", "/DIS"}), 0);
  for (int x = 0; x < 640; ++x) ASSERT_EQ(pixel(x, 0), x % 16);
  EXPECT_EQ(pixel(320, 240), 12);
  EXPECT_EQ(pc::screen().colour_of(12).r, 52);
}

// Runs across row ends and file pieces; a smaller picture sits centred on black.
TEST_F(ViewerTest, DrawsEveryPixelOfThePictureCentred) {
  for (auto [w, h] : {std::pair{640, 480}, {37, 23}}) {
    pc::Picture p = picture(0);
    p.width = w;
    p.height = h;
    p.pixels.resize(size_t(w) * size_t(h));
    // Colours change after 9 pixels, which divides neither 640 nor 37, so runs cross row ends.
    for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = uint8_t((i / 9 + i / 5000) % 16);
    ASSERT_TRUE(pc::write_picture_file(dir.path("p.dat"), p));
    ASSERT_EQ(run("p.dat", {"/W0", "/DIS"}), 0);
    // Odd remainders round down: the 37x23 picture starts at 301,228 and leaves one more column on
    // the right and one more row below.
    const int left = (640 - w) / 2, top = (480 - h) / 2;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const bool inside = x >= left && x < left + w && y >= top && y < top + h;
        ASSERT_EQ(pixel(x, y), inside ? p.at(x - left, y - top) : 0)
            << w << "x" << h << " at " << x << "," << y;
      }
  }
}

// A file that grows into a full-screen picture after a small one was checked
// draws nothing rather than the new runs over the small one's place.
TEST_F(ViewerTest, AFileChangedAfterItsCheckDrawsNothingUnchecked) {
  pc::Picture small = picture(5);
  small.width = 20;
  small.height = 10;
  // Width and height alone do not shorten the picture: the pixels must number 20 * 10 to match
  // them.
  small.pixels.resize(200);
  ASSERT_TRUE(pc::write_picture_file(dir.path("p.dat"), small));
  auto file = pc::PictureFile::open(dir.path("p.dat"));
  ASSERT_TRUE(file.has_value());
  ASSERT_TRUE(pc::write_picture_file(dir.path("p.dat"), picture(9)));
  // Goes straight to show_picture with the file opened earlier, since a spawn would open and check
  // the new contents itself.
  EXPECT_EQ(pc::show_picture(*file, pc::parse_viewer_switches({"/W0", "/DIS"})), 0);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(pixel(x, y), 0) << x << "," << y;
  EXPECT_EQ(pc::screen().colour_of(1).r, 41) << "the checked picture's colours";
}

TEST_F(ViewerTest, WithoutDisTheScreenReturnsToTextMode) {
  ASSERT_TRUE(pc::write_picture_file(dir.path("closing.dat"), picture(12)));
  EXPECT_EQ(run("closing.dat", {"/W1", "/FAD"}), 0);
  EXPECT_FALSE(pc::graphics_open());
  // The picture had filled the screen with colour 12, so zeros everywhere show that leaving
  // graphics cleared it.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(pixel(x, y), 0);
}

TEST_F(ViewerTest, FadeRampsTheColoursUpFromBlackAndBackDown) {
  ASSERT_TRUE(pc::write_picture_file(dir.path("fade.dat"), picture(1)));
  EXPECT_EQ(run("fade.dat", {"/W1", "/FAD", "/DIS"}), 0);
  const std::vector<int>& r = m.shown;  // colour 1's red is 41 at full brightness
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r.front(), 0);
  // The first of several equal maxima, so the waits of the hold at full brightness count with the
  // fade out.
  const auto peak = std::max_element(r.begin(), r.end());
  EXPECT_EQ(*peak, 41);
  EXPECT_TRUE(std::is_sorted(r.begin(), peak)) << "the fade in goes down somewhere";
  // Read from the end back to the peak, the values must climb; this checks the fall without a
  // comparison of its own.
  EXPECT_TRUE(std::is_sorted(r.rbegin(), std::make_reverse_iterator(peak)))
      << "the fade out goes up somewhere";
  // Leaves out the peak, so at least ten different levels come before full brightness.
  std::set<int> levels(r.begin(), peak);
  EXPECT_GE(levels.size(), 10u) << "the fade in has few steps";
  EXPECT_EQ(pc::screen().colour_of(1).r, 0) << "faded out at the end";
}

TEST_F(ViewerTest, TheProgramsDrawingStateIsLeftAlone) {
  ASSERT_TRUE(pc::write_picture_file(dir.path("p.dat"), picture(1)));
  setcolor(3);
  setfillstyle(LINE_FILL, 4);
  settextjustify(RIGHT_TEXT, BOTTOM_TEXT);
  EXPECT_EQ(run("p.dat", {"/W0", "/DIS"}), 0);
  EXPECT_EQ(getcolor(), 3);
  bar(0, 101, 0, 102);
  EXPECT_EQ(pixel(0, 101), 4);
  // LINE_FILL leaves gaps between its lines; a solid style left behind by the viewer would colour
  // this row as well.
  EXPECT_EQ(pixel(0, 102), 0);
  // Right and bottom justified, the letter ends at this corner. With left and top justification it
  // would fall off the screen.
  outtextxy(639, 479, "I");
  EXPECT_EQ(pixel(634, 478), 3) << "the I's stem at the bottom right corner";
}

// A quit request ends a hold that a key may end; the picture still fades in
// and out, as the closing picture of the shutdown after a quit does.
TEST_F(ViewerTest, AQuitRequestEndsTheHoldButNotTheFades) {
  ASSERT_TRUE(pc::write_picture_file(dir.path("p.dat"), picture(1)));
  machine::request_quit();
  // The hold alone would last 60 seconds. The two fades take 1000 ms, so the limit below leaves
  // less than 500 for the hold.
  EXPECT_EQ(run("p.dat", {"/W60", "/KEY", "/FAD"}), 0);
  EXPECT_GE(elapsed_ms(), 1000u);
  EXPECT_LT(elapsed_ms(), 1500u);
}

}  // namespace

// Presenting hands the machine the rows that changed since its last present:
// a machine that redraws only those rows must show exactly the Screen.
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "graphics_fixture.h"
#include "machine/machine.h"
#include "pc/devices.h"
#include "pc/mousedrv.h"
#include "pc/screen.h"
#include "pc/vga.h"
#include "support/script_machine.h"

namespace {

using graphics_testing::GraphicsTest;
constexpr int W = pc::screen_width;
constexpr int H = pc::screen_height;

// Keeps its own copy of the picture and updates only the rows it is told of.
class MirrorMachine : public testing_support::ScriptMachine {
 public:
  // 0xEE is outside the sixteen colours these tests draw with, so a row that was never handed over
  // cannot match the screen by chance. The refresh period of 1000 us is the one millisecond that
  // the fixture's present() moves the clock.
  MirrorMachine() : mirror(std::size_t(W) * H, 0xEE) { refresh_us = 1000; }

  // The range is half open: changed_bottom is the first row after the changed ones, so equal ends
  // copy nothing. It is recorded before the checks, and a failed check returns before the copy,
  // which would otherwise run outside the buffers.
  void present(const machine::FrameView& view) override {
    ScriptMachine::present(view);
    ranges.emplace_back(view.changed_top, view.changed_bottom);
    ASSERT_LE(0, view.changed_top);
    ASSERT_LE(view.changed_top, view.changed_bottom);
    ASSERT_LE(view.changed_bottom, H);
    std::memcpy(&mirror[std::size_t(view.changed_top) * W], view.pixels + std::size_t(view.changed_top) * W,
                std::size_t(view.changed_bottom - view.changed_top) * W);
  }

  // Compares the whole picture, so a change in a row that no present named shows up as a
  // difference.
  bool shows_the_screen() const {
    return std::memcmp(mirror.data(), pc::screen().pixels, mirror.size()) == 0;
  }

  std::vector<uint8_t> mirror;
  std::vector<std::pair<int, int>> ranges;
};

class PresentRowsTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    machine::install(&m);
  }
  // The machine is a member of the fixture, so it is taken out before the fixture and the machine
  // with it are destroyed.
  void TearDown() override { machine::install(nullptr); }

  // One refresh period on, then a present if anything changed.
  void present() {
    m.advance_ms(1);
    pc::detail::present_if_due();
  }

  MirrorMachine m;
};

// The steps build on each other: each one draws on the picture and the presented state left by
// those before it. The pixel at (10, 200) is set in the second step, repeated unchanged in the
// fifth and erased in the sixth.
TEST_F(PresentRowsTest, EachPresentNamesTheRowsThatChanged) {
  struct Step {
    const char* what;
    void (*draw)();
    std::pair<int, int> rows;  // expected changed_top, changed_bottom
  };
  // Drawing coordinates are inclusive and the expected rows half open, so a bar from row 300 to
  // row 310 gives {300, 311}. The pair {-1, -1} means that no present may come at all.
  const Step steps[] = {
      {"first present: every row", [] { putpixel(5, 5, 3); }, {0, H}},
      {"one pixel", [] { putpixel(10, 200, 4); }, {200, 201}},
      {"a bar", [] { bar(100, 300, 120, 310); }, {300, 311}},
      {"two far apart rows: the span between",
       [] {
         putpixel(0, 0, 9);
         putpixel(639, 479, 9);
       },
       {0, H}},
      {"the same colour again: nothing", [] { putpixel(10, 200, 4); }, {-1, -1}},
      {"a pixel put back", [] { putpixel(10, 200, 0); }, {200, 201}},
      {"a colour register: every row", [] { setrgbpalette(0, 10, 20, 30); }, {0, H}},
      {"the last row", [] { putpixel(7, 479, 2); }, {479, 480}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const std::size_t before = m.ranges.size();
    step.draw();
    present();
    if (step.rows.first < 0) {
      EXPECT_EQ(m.ranges.size(), before);
    } else {
      ASSERT_EQ(m.ranges.size(), before + 1);
      EXPECT_EQ(m.ranges.back(), step.rows);
    }
    // Checked after a step without a present too: the mirror must then still be right as it
    // stands.
    EXPECT_TRUE(m.shows_the_screen());
  }
}

TEST_F(PresentRowsTest, AMachineUpdatingOnlyChangedRowsFollowsRandomDrawing) {
  // A fixed seed repeats the same drawing on each run, so the step number in a failure is enough
  // to find it again.
  std::mt19937 rng(17);
  for (int i = 0; i < 300; ++i) {
    const int kind = int(rng() % 4);
    const int x = int(rng() % W), y = int(rng() % H), colour = int(rng() % 16);
    if (kind == 0) putpixel(x, y, colour);
    if (kind == 1) {
      setfillstyle(int(rng() % 3), colour);
      // The far corner can reach 718 across and 518 down, past the last pixel at (639, 479), so
      // clipped bars are covered as well.
      bar(x, y, x + int(rng() % 80), y + int(rng() % 40));
    }
    if (kind == 2) {
      setcolor(colour);
      line(x, y, int(rng() % W), int(rng() % H));
    }
    // A palette change names every row and would refresh a stale mirror, so it comes in only about
    // one step in 32. The other steps of this kind draw nothing.
    if (kind == 3 && rng() % 8 == 0) setrgbpalette(int(rng() % 16), colour, colour, colour);
    present();
    ASSERT_TRUE(m.shows_the_screen()) << "after step " << i;
  }
}

TEST_F(PresentRowsTest, APointerMoveAloneIsAPresentOfNoRows) {
  pc::mousedrv::set_installed(true);
  pc::mousedrv::reset();
  pc::MouseRegs regs;
  regs.ax = 0x01;  // show
  pc::int33(regs);
  ASSERT_TRUE(pc::mousedrv::pointer_shown());
  putpixel(1, 1, 5);
  // Brings the pixel and the newly shown pointer to the machine first, so that the move below is
  // the only change left.
  present();
  regs = pc::MouseRegs{};
  regs.ax = 0x04;  // set position
  regs.cx = 300;
  regs.dx = 200;
  pc::int33(regs);
  const std::size_t before = m.ranges.size();
  present();
  ASSERT_EQ(m.ranges.size(), before + 1);
  // An empty range still counts as a present: the machine is called for the pointer although no
  // row has to be redrawn.
  EXPECT_EQ(m.ranges.back().first, m.ranges.back().second);
  EXPECT_TRUE(m.shows_the_screen());
  pc::mousedrv::reset();
}

// After a present the presenter knows the screen untouched without comparing
// it: every writer of the pixels must make it look again.
TEST_F(PresentRowsTest, EveryPixelWriterMakesAPresentDue) {
  struct Writer {
    const char* what;
    void (*write)();
  };
  // The order matters, because a writer must really change pixels: cleardevice needs the drawing
  // before it, and the last entry clears pixels 24 to 27 of row 100, which the entry before it has
  // set.
  const Writer writers[] = {
      {"screen reset", [] { pc::screen().reset(); }},  // clears the pixel put below
      {"putpixel", [] { putpixel(20, 30, 6); }},
      {"bar", [] { bar(40, 50, 60, 70); }},
      {"line", [] { line(0, 400, 639, 420); }},
      {"cleardevice", [] { cleardevice(); }},
      {"display memory bits", [] { pc::vga::set_bits(80 * 100 + 3, 0xF0); }},
      {"display memory column", [] { pc::vga::clear_bits_down(80 * 100 + 3, 20, 0xFF); }},
  };
  putpixel(1, 1, 9);
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.what);
    present();
    // With nothing pending, a due time found after the write can only come from that write.
    ASSERT_EQ(pc::detail::next_present_due_us(), machine::forever);
    w.write();
    EXPECT_NE(pc::detail::next_present_due_us(), machine::forever);
    present();
    EXPECT_TRUE(m.shows_the_screen());
  }
}

TEST_F(PresentRowsTest, ANewMachineGetsTheWholeScreen) {
  putpixel(3, 3, 7);
  // The first machine takes the pixel at row 3, so only row 100 has changed when the new one
  // presents. It must get all rows even so, since it has never seen the others.
  present();
  MirrorMachine next;
  machine::install(&next);
  putpixel(4, 100, 7);
  // The fixture's present() would advance the clock of m, which is no longer the installed
  // machine.
  next.advance_ms(1);
  pc::detail::present_if_due();
  ASSERT_EQ(next.ranges.size(), 1u);
  EXPECT_EQ(next.ranges.back(), std::make_pair(0, H));
  EXPECT_TRUE(next.shows_the_screen());
  // The local machine goes out of scope here, so the fixture's own is installed again first.
  machine::install(&m);
}

}  // namespace

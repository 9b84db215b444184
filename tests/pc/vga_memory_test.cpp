// Display memory writes through the sequencer's plane write mask.
#include <gtest/gtest.h>

#include "pc/graphics.h"
#include "pc/screen.h"
#include "pc/vga.h"

namespace {

class VgaTest : public testing::Test {
 protected:
  void SetUp() override {
    int driver = VGA, mode = VGAHI;
    initgraph(&driver, &mode, "");
    // Puts the mask back to all four planes, whatever an earlier test wrote to the ports.
    pc::vga::reset();
  }
  void TearDown() override { pc::vga::reset(); }
  // One byte per pixel, written directly and so not subject to the plane mask. The tests use it to
  // set up and check pixels.
  static uint8_t* row(int y) { return pc::screen().pixels[y]; }
};

TEST_F(VgaTest, PowerOnMaskEnablesAllFourPlanes) { EXPECT_EQ(pc::vga::map_mask(), 0x0F); }

TEST_F(VgaTest, TheMapMaskIsSequencerRegisterTwoThroughIndexAndDataPorts) {
  outportb(0x3C4, 2);
  outportb(0x3C5, 0x05);
  EXPECT_EQ(pc::vga::map_mask(), 0x05);
  outport(0x3C4, 0x0F02);  // index 2 to 3C4h, 0Fh to 3C5h in one word write
  EXPECT_EQ(pc::vga::map_mask(), 0x0F);
  // Writes 3 to register 1. The index stays at 1 afterwards, which the byte write below depends
  // on.
  outport(0x3C4, 0x0301);  // another sequencer register
  EXPECT_EQ(pc::vga::map_mask(), 0x0F);
  outportb(0x3C5, 0x0A);  // index still 1
  EXPECT_EQ(pc::vga::map_mask(), 0x0F);
  outportb(0x3CE, 2);  // graphics controller ports are not the sequencer
  outportb(0x3CF, 0x01);
  EXPECT_EQ(pc::vga::map_mask(), 0x0F);
}

TEST_F(VgaTest, SetAndClearTouchOnlyTheChosenPixelsOfTheByte) {
  for (int x = 0; x < 24; ++x) row(200)[x] = 6;
  // A row takes 80 bytes of eight pixels each, and the highest bit is the leftmost pixel. Mask
  // 0x81 therefore means pixels 8 and 15, and 0x42 means 9 and 14.
  const unsigned offset = 200 * 80 + 1;  // pixels 8..15 of row 200
  pc::vga::set_bits(offset, 0x81);       // pixels 8 and 15
  for (int x = 0; x < 24; ++x) EXPECT_EQ(row(200)[x], x == 8 || x == 15 ? 15 : 6) << "x " << x;
  pc::vga::clear_bits(offset, 0x42);  // pixels 9 and 14
  for (int x = 0; x < 24; ++x)
    EXPECT_EQ(row(200)[x], x == 8 || x == 15 ? 15 : x == 9 || x == 14 ? 0 : 6) << x;
  EXPECT_EQ(row(199)[9], 0);
  EXPECT_EQ(row(201)[9], 0);
}

// Setting gives before | mask and clearing gives before & ~mask, within the four planes. With mask
// 0x0C and colour 7 that is 15 and 3. The high half of a mask has no planes, so 0xF3 acts like
// 0x03 and turns 12 into 15 or leaves it at 12.
struct MaskCase {
  uint8_t mask;
  uint8_t before;
  uint8_t after_set;
  uint8_t after_clear;
};

class VgaMask : public VgaTest, public testing::WithParamInterface<MaskCase> {};

TEST_P(VgaMask, WritesReachOnlyTheEnabledPlanes) {
  const MaskCase& c = GetParam();
  // The low byte selects register 2 and the high byte is the mask written to it.
  outport(0x3C4, unsigned(c.mask) << 8 | 2);
  row(10)[0] = c.before;
  pc::vga::set_bits(10 * 80, 0x80);
  EXPECT_EQ(row(10)[0], c.after_set);
  // The set has changed the pixel, so the clear needs the starting colour again.
  row(10)[0] = c.before;
  pc::vga::clear_bits(10 * 80, 0x80);
  EXPECT_EQ(row(10)[0], c.after_clear);
}

INSTANTIATE_TEST_SUITE_P(Planes, VgaMask,
                         testing::Values(MaskCase{0x0F, 6, 15, 0}, MaskCase{0x00, 6, 6, 6},
                                         MaskCase{0x01, 6, 7, 6}, MaskCase{0x04, 1, 5, 1},
                                         MaskCase{0x0C, 7, 15, 3}, MaskCase{0xF3, 12, 15, 12}));

TEST_F(VgaTest, OffsetsOutsideTheDisplayAreIgnored) {
  pc::vga::set_bits(80 * 480 - 1, 0x01);  // the last pixel of the screen
  EXPECT_EQ(row(479)[639], 15);
  // These are the first byte after the display, one a little further on, the end of a 64 KB
  // segment, and a value too large to multiply by eight in 32 bits. None may wrap round onto a
  // visible pixel.
  for (unsigned offset : {80u * 480, 80u * 480 + 7, 0xFFFFu, 0xFFFFFFFFu}) {
    pc::vga::set_bits(offset, 0xFF);
    pc::vga::clear_bits(offset, 0xFF);
  }
  int lit = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) lit += row(y)[x] != 0;
  // Only the pixel lit on purpose remains: a stray set would raise the count, and a stray clear of
  // that pixel would lower it.
  EXPECT_EQ(lit, 1);
}

TEST_F(VgaTest, InitgraphRestoresTheMask) {
  // Leaves only one plane enabled, so that the mask seen afterwards must come from initgraph.
  outport(0x3C4, 0x0102);
  int driver = VGA, mode = VGAHI;
  initgraph(&driver, &mode, "");
  EXPECT_EQ(pc::vga::map_mask(), 0x0F);
}

}  // namespace

/*
 * Tests the mouse driver from both ends: pointer events go in through pc::detail::mouse_event, and
 * answers come back through pc::int33 registers or the pc::mousedrv queries. The function number
 * travels in ax and its arguments in bx, cx and dx, and the answers overwrite the same struct.
 * Driver state outlives a single test, so the fixture puts it back around each one. Reading a
 * press, release or motion count also clears it, so the order of calls inside a test matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pc/devices.h"
#include "pc/mousedrv.h"
#include "support/script_machine.h"

namespace {

using pc::MouseRegs;

// Serves the functions that need only the four number registers. Function 0x14 also takes
// `routine` and 0x09 takes `es_dx`, so those tests fill a MouseRegs themselves.
MouseRegs call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  MouseRegs regs;
  regs.ax = ax;
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
  pc::int33(regs);
  return regs;
}

using testing_support::pointer_event;

void move(int x, int y) { pc::detail::mouse_event(pointer_event(machine::Event::Kind::pointer_move, x, y)); }
// Buttons count from 0, left then right, and a held button n reads as bit n of the button state: 0
// and 1 together give 3.
void down(int button, int x, int y) {
  pc::detail::mouse_event(pointer_event(machine::Event::Kind::button_down, x, y, button));
}
void up(int button, int x, int y) {
  pc::detail::mouse_event(pointer_event(machine::Event::Kind::button_up, x, y, button));
}

// Both ends restore the driver, so a test that stops while it is set uninstalled cannot pass that
// on to the next.
class MouseDriver : public testing::Test {
 protected:
  void SetUp() override {
    pc::mousedrv::set_installed(true);
    pc::mousedrv::reset();
  }
  void TearDown() override {
    pc::mousedrv::set_installed(true);
    pc::mousedrv::reset();
  }
};

TEST_F(MouseDriver, ResetAnswersPresentAndHidesThePointerAtTheCentre) {
  // Shown and moved off the centre first, so that the reset has both to undo.
  call(0x01);
  call(0x04, 0, 10, 10);
  MouseRegs regs = call(0x00);
  EXPECT_EQ(regs.ax, 0xFFFF);
  EXPECT_EQ(regs.bx, 2);
  EXPECT_FALSE(pc::mousedrv::pointer_shown());
  EXPECT_EQ(pc::mousedrv::pointer_x(), 320);
  EXPECT_EQ(pc::mousedrv::pointer_y(), 240);
  call(0x01);
  EXPECT_TRUE(pc::mousedrv::pointer_shown());
}

TEST_F(MouseDriver, PressIsReportedOnceWithItsPosition) {
  call(0x00);
  down(0, 100, 50);
  up(0, 100, 50);
  // The pointer moves on after the click, so 100,50 below can only be the stored place of the
  // press.
  move(300, 200);
  MouseRegs first = call(0x05, 0);
  EXPECT_EQ(first.ax, 0);  // no button held now
  EXPECT_EQ(first.bx, 1);
  EXPECT_EQ(first.cx, 100);
  EXPECT_EQ(first.dx, 50);
  MouseRegs second = call(0x05, 0);
  EXPECT_EQ(second.bx, 0);
  EXPECT_EQ(second.cx, 100);
  EXPECT_EQ(second.dx, 50);
  MouseRegs released = call(0x06, 0);
  EXPECT_EQ(released.bx, 1);
  EXPECT_EQ(call(0x06, 0).bx, 0);
}

TEST_F(MouseDriver, CountsEachButtonApartAndKeepsTheLastPosition) {
  call(0x00);
  down(1, 10, 10);
  up(1, 10, 10);
  down(1, 20, 30);
  down(0, 40, 40);
  down(0, 41, 41);  // already held: not a new press
  MouseRegs right = call(0x05, 1);
  EXPECT_EQ(right.ax, 3);  // both held
  EXPECT_EQ(right.bx, 2);
  EXPECT_EQ(right.cx, 20);
  EXPECT_EQ(right.dx, 30);
  MouseRegs left = call(0x05, 0);
  EXPECT_EQ(left.bx, 1);
  // 40 and not 41: the repeated down leaves the press position alone, although function 0x03 below
  // shows that it did move the pointer.
  EXPECT_EQ(left.cx, 40);
  MouseRegs buttons = call(0x03);
  EXPECT_EQ(buttons.bx, 3);
  EXPECT_EQ(buttons.cx, 41);
  EXPECT_EQ(buttons.dx, 41);
}

TEST_F(MouseDriver, LimitsClampThePointerAtOnceAndOnEveryMove) {
  call(0x00);
  struct Case {
    int min_x, max_x, min_y, max_y;  // as passed; reversed pairs are swapped
    int move_x, move_y;
    int at_x, at_y;
  };
  // The third case passes 200..100 and 79..0, which act as 100..200 and 0..79, so a move to 500,-5
  // ends at 200,0. No reset runs between cases: the last one reaches x 5 only because its limits
  // replace the earlier 100..200.
  for (Case c : {Case{0, 640, 0, 480, 639, 479, 639, 479}, Case{100, 200, 0, 79, 50, 300, 100, 79},
                 Case{200, 100, 79, 0, 500, -5, 200, 0}, Case{0, 639, 80, 479, 5, 5, 5, 80}}) {
    call(0x07, 0, static_cast<uint16_t>(c.min_x), static_cast<uint16_t>(c.max_x));
    call(0x08, 0, static_cast<uint16_t>(c.min_y), static_cast<uint16_t>(c.max_y));
    move(c.move_x, c.move_y);
    MouseRegs regs = call(0x03);
    EXPECT_EQ(static_cast<int16_t>(regs.cx), c.at_x) << c.min_x << ".." << c.max_x;
    EXPECT_EQ(static_cast<int16_t>(regs.dx), c.at_y) << c.min_y << ".." << c.max_y;
  }
  // Narrowing the limits moves the pointer inside at once.
  call(0x04, 0, 600, 400);
  call(0x07, 0, 0, 99);
  call(0x08, 0, 0, 49);
  EXPECT_EQ(pc::mousedrv::pointer_x(), 99);
  EXPECT_EQ(pc::mousedrv::pointer_y(), 49);
}

TEST_F(MouseDriver, ShowHideIsACounter) {
  call(0x00);
  call(0x01);
  // The count is -1 after the reset, 0 after one show, and stays 0 here. Two hides make -2 and one
  // show -1, still hidden. Without the cap it would stand at 1 here, and that single show would
  // already bring the pointer back.
  call(0x01);  // at most 0
  EXPECT_TRUE(pc::mousedrv::pointer_shown());
  call(0x02);
  call(0x02);
  call(0x01);
  EXPECT_FALSE(pc::mousedrv::pointer_shown());
  call(0x01);
  EXPECT_TRUE(pc::mousedrv::pointer_shown());
}

TEST_F(MouseDriver, MotionCountersFollowTheMickeyRatio) {
  call(0x00);
  move(330, 250);  // 10 right, 10 down from the centre, at 8 and 16 mickeys per 8 pixels
  MouseRegs regs = call(0x0B);
  EXPECT_EQ(static_cast<int16_t>(regs.cx), 10);
  EXPECT_EQ(static_cast<int16_t>(regs.dx), 20);
  // Reading cleared the counters, so the next motion counts from 330,250 and not from the centre.
  EXPECT_EQ(call(0x0B).cx, 0);
  // Now 4 mickeys per 8 pixels both ways: -16 * 4 / 8 = -8 and 4 * 4 / 8 = 2.
  call(0x0F, 0, 4, 4);
  move(314, 254);  // 16 left, 4 down
  regs = call(0x0B);
  EXPECT_EQ(static_cast<int16_t>(regs.cx), -8);
  EXPECT_EQ(static_cast<int16_t>(regs.dx), 2);
}

// The routine is a plain function without a context argument, so its calls are collected in a
// global that the test clears itself.
std::vector<MouseRegs> routine_calls;
void routine(const MouseRegs& regs) { routine_calls.push_back(regs); }
void other_routine(const MouseRegs&) {}

TEST_F(MouseDriver, EventRoutineSwapAndConditionMask) {
  call(0x00);
  routine_calls.clear();
  MouseRegs swap;
  swap.ax = 0x14;
  swap.cx = 2 | 16;  // left press, right release
  swap.routine = routine;
  // The call works as an exchange: it takes the new mask and routine and writes the previous pair
  // into the same struct, here 0 and null after the reset.
  pc::int33(swap);
  EXPECT_EQ(swap.cx, 0);
  EXPECT_EQ(swap.routine, nullptr);

  move(100, 100);     // not in the mask
  down(0, 100, 100);  // left press
  down(1, 110, 100);  // moved and right press: not in the mask
  up(1, 110, 100);    // right release
  ASSERT_EQ(routine_calls.size(), 2u);
  EXPECT_EQ(routine_calls[0].ax, 2);
  EXPECT_EQ(routine_calls[0].bx, 1);
  EXPECT_EQ(routine_calls[0].cx, 100);
  EXPECT_EQ(routine_calls[1].ax, 16);
  // bx holds the buttons still down after the event; the left one is held while the right one goes
  // up.
  EXPECT_EQ(routine_calls[1].bx, 1);
  EXPECT_EQ(routine_calls[1].cx, 110);

  MouseRegs again;
  again.ax = 0x14;
  again.cx = 0x7F;
  again.routine = other_routine;
  pc::int33(again);
  EXPECT_EQ(again.cx, 2 | 16);
  EXPECT_EQ(again.routine, routine);
  call(0x00);  // the reset removes the routine
  routine_calls.clear();
  down(2, 1, 1);
  EXPECT_TRUE(routine_calls.empty());
}

TEST_F(MouseDriver, QuitReleasesEveryHeldButton) {
  call(0x00);
  down(0, 50, 60);
  down(2, 70, 80);
  pc::detail::mouse_release_all();
  EXPECT_EQ(call(0x03).bx, 0);
  MouseRegs left = call(0x06, 0);
  EXPECT_EQ(left.bx, 1);
  EXPECT_EQ(left.cx, 70);  // released where the pointer is
  EXPECT_EQ(left.dx, 80);
  EXPECT_EQ(call(0x06, 2).bx, 1);
  // Asked again, and for a button that was not held: released all the same, so
  // that a loop waiting for the release ends whenever it asks.
  EXPECT_EQ(call(0x06, 0).bx, 1);
  EXPECT_EQ(call(0x06, 1).bx, 1);
  EXPECT_EQ(call(0x05, 0).bx, 1);  // the press before the quit
  down(0, 10, 10);                 // reads released from then on
  EXPECT_EQ(call(0x03).bx, 0);
  // The read above took the press from before the quit, and the new down added none.
  EXPECT_EQ(call(0x05, 0).bx, 0);
}

TEST_F(MouseDriver, InfoPagesAndCursors) {
  MouseRegs info = call(0x24);
  EXPECT_EQ(info.bx >> 8, 8);
  EXPECT_NE(info.cx >> 8, 0);  // a mouse type
  call(0x1D, 1);
  EXPECT_EQ(call(0x1E).bx, 1);
  // Two 16 by 16 one-bit masks of 32 bytes each; bx and cx give the hot spot.
  static const uint8_t masks[64] = {0xFF};
  MouseRegs cursor;
  cursor.ax = 0x09;
  cursor.bx = 3;
  cursor.cx = 4;
  cursor.es_dx = masks;
  pc::int33(cursor);
  EXPECT_EQ(cursor.ax, 0x09);  // nothing answered, nothing broken
}

TEST_F(MouseDriver, WithoutADriverEveryCallAnswersZeroAndChangesNothing) {
  call(0x00);
  call(0x01);
  down(0, 100, 100);
  pc::mousedrv::set_installed(false);
  for (uint16_t function :
       {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x0B, 0x0F, 0x14, 0x1E, 0x24}) {
    // Function 0x07 with both limits at 0x10 would pull the pointer to x 16; the 100 read at the
    // end shows that it had no effect.
    MouseRegs regs = call(function, 0x1234, 0x10, 0x10);
    EXPECT_EQ(regs.ax, 0) << function;
    EXPECT_EQ(regs.bx, 0x1234) << function;
  }
  EXPECT_FALSE(pc::mousedrv::pointer_shown());
  // Events are dropped too while no driver is installed: this release neither frees the button nor
  // moves the pointer to 5,5.
  up(0, 5, 5);
  pc::mousedrv::set_installed(true);
  MouseRegs regs = call(0x03);
  EXPECT_EQ(regs.bx, 1);  // still held
  EXPECT_EQ(regs.cx, 100);
  EXPECT_TRUE(pc::mousedrv::pointer_shown());
}

}  // namespace

/*
 * Drives the global mouse object over a simulated mouse driver and checks the static state it
 * leaves behind. A test constructs the object through the start-up hooks, scripts input on the
 * machine, then calls a mouse method whose answer arrives as a return value or in static members
 * such as x, y and button. The driver and those members outlive a test, so the base fixture resets
 * them in start() and TearDown(). The base fixture asks the driver for button counts, while the
 * derived one installs an event routine and reads queued events, so the same methods answer from a
 * different source there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mouse/mouse.h"
#include "pc/console.h"
#include "pc/mousedrv.h"
#include "pc/runtime.h"
#include "support/script_machine.h"

namespace {

// The program's global mouse, constructed by the run-time hooks as before the
// program's main, over a driver that is (or is not) installed.
class MouseClass : public testing::Test {
 protected:
  void SetUp() override { pc::reset_keyboard(); }
  // The exit hooks go first because the destructor still uses the driver and the class state. The
  // driver is then marked as installed again, so that a test run without one does not pass its
  // absence on.
  void TearDown() override {
    if (started_) pc::run_exit_hooks();
    pc::mousedrv::set_installed(true);
    pc::mousedrv::reset();
    Mouse::ResetClassState();
  }
  // The driver's presence is settled and old class state wiped before the hooks run, because the
  // constructor looks for the driver and its findings must not be mixed with leftovers.
  void start(bool driver = true) {
    pc::mousedrv::set_installed(driver);
    pc::mousedrv::reset();
    Mouse::ResetClassState();
    pc::run_startup_hooks();
    started_ = true;
  }
  // The program's start-up of the mouse.
  void start_like_the_program() {
    start();
    mouse.xLimit(0, 640);
    mouse.yLimit(0, 480);
    mouse.MickToPix(4, 4);
    mouse.SetSpeedThreshold(32);
    mouse.Enable();
  }
  // Scripts both events at the current machine time. The mouse sees them once a later call, such
  // as Position(), lets the driver take them.
  void click(int button, int x, int y) {
    m.down(button, x, y);
    m.up(button, x, y);
  }

  testing_support::InstalledMachine installed;
  testing_support::ScriptMachine& m = installed.m;
  // True while a constructed mouse still waits for its exit hooks. A test that runs either set of
  // hooks by hand must update it, or TearDown would skip the destructor or run it twice.
  bool started_ = false;
};

TEST_F(MouseClass, ConstructionFindsTheDriver) {
  start();
  EXPECT_EQ(Mouse::exists, 1);
  EXPECT_EQ(Mouse::buttons, 2);
  EXPECT_EQ(Mouse::visible, 0);
  EXPECT_EQ(Mouse::enabled, 0);
}

std::vector<pc::MouseRegs> earlier_calls;
void earlier_routine(const pc::MouseRegs& regs) { earlier_calls.push_back(regs); }

// Repeats the steps of start() by hand, because the routine has to be installed after the driver's
// reset and before the constructor runs.
TEST_F(MouseClass, ResetAtStartDropsAnEarlierRoutine) {
  pc::mousedrv::set_installed(true);
  pc::mousedrv::reset();
  pc::MouseRegs install;
  // Function 14h swaps event routines: it installs the given mask and routine and returns the
  // previous pair. Bit 1 of the mask is a press of the left button, which the click below would
  // trigger.
  install.ax = 0x14;
  install.cx = 2;
  install.routine = earlier_routine;
  pc::int33(install);
  Mouse::ResetClassState();
  pc::run_startup_hooks();
  started_ = true;
  // The reset comes first and removes the routine, so the swap finds none.
  EXPECT_EQ(Mouse::oldeventmask, 0);
  EXPECT_EQ(Mouse::oldevent, nullptr);
  earlier_calls.clear();
  click(0, 10, 10);
  // Makes the driver take the click; without this call an empty list would prove nothing.
  mouse.Position();
  EXPECT_TRUE(earlier_calls.empty());
}

TEST_F(MouseClass, DestructorPutsBackTheSavedRoutine) {
  start();
  // Plants a saved pair as if the constructor had found one, so the destructor has something to
  // hand back.
  Mouse::oldeventmask = 2;
  Mouse::oldevent = earlier_routine;
  pc::run_exit_hooks();
  started_ = false;
  pc::MouseRegs query;
  // Reading the installed routine is itself a swap, so this query also takes earlier_routine out
  // of the driver.
  query.ax = 0x14;
  pc::int33(query);
  EXPECT_EQ(query.cx, 2);
  EXPECT_EQ(query.routine, earlier_routine);
  EXPECT_FALSE(pc::mousedrv::pointer_shown());
}

// Pressed() returns the presses since the last call for that button and sets x and y to where the
// press happened, so 120,30 is reported although the pointer has moved to 400,300. Releases are
// counted apart from presses, and Position() brings back the current place.
TEST_F(MouseClass, PressIsReportedOnceAndKeepsWhereItHappened) {
  start_like_the_program();
  click(0, 120, 30);
  m.move(400, 300);
  EXPECT_EQ(mouse.Pressed(0), 1);
  EXPECT_EQ(Mouse::x, 120);
  EXPECT_EQ(Mouse::y, 30);
  EXPECT_EQ(mouse.Pressed(0), 0);
  EXPECT_EQ(Mouse::x, 120);
  EXPECT_EQ(Mouse::y, 30);
  EXPECT_EQ(mouse.Pressed(1), 0);
  EXPECT_EQ(mouse.Released(0), 1);
  EXPECT_EQ(mouse.Released(0), 0);
  mouse.Position();
  EXPECT_EQ(Mouse::x, 400);
  EXPECT_EQ(Mouse::y, 300);
  EXPECT_EQ(Mouse::button, 0);
}

TEST_F(MouseClass, HeldButtonReadsInPositionAndPressed) {
  start_like_the_program();
  m.down(1, 50, 60);
  EXPECT_EQ(mouse.Pressed(1), 1);
  // The button state is a bit mask: button 1 is bit 1, hence 2.
  EXPECT_EQ(Mouse::button, 2);
  mouse.Position();
  EXPECT_EQ(Mouse::button, 2);
}

TEST_F(MouseClass, InBoxCountsTheBorderAsInside) {
  start_like_the_program();
  struct Case {
    int x, y, inside;
  };
  for (Case c : {Case{10, 20, 1}, Case{30, 40, 1}, Case{10, 40, 1}, Case{20, 30, 1}, Case{9, 30, 0},
                 Case{31, 30, 0}, Case{20, 19, 0}, Case{20, 41, 0}}) {
    mouse.Move(c.x, c.y);
    mouse.Position();
    // InBox() is given only the box, so the point must already be in the class state. With the box
    // 10,20 to 30,40, x = 30 is inside and x = 31 is outside.
    EXPECT_EQ(mouse.InBox(10, 20, 30, 40), c.inside) << c.x << "," << c.y;
  }
}

// DOS mouse drivers count hides, so two hides passed on unchanged would need two shows to undo.
// Here one Show() has to be enough.
TEST_F(MouseClass, HideHideShowLeavesThePointerShown) {
  start_like_the_program();
  mouse.Show();
  mouse.Hide();
  mouse.Hide();
  mouse.Show();
  EXPECT_EQ(Mouse::visible, 1);
  EXPECT_TRUE(pc::mousedrv::pointer_shown());
  mouse.Hide();
  EXPECT_FALSE(pc::mousedrv::pointer_shown());
}

TEST_F(MouseClass, DriverCallsNeverPresentAPictureWithoutItsPointer) {
  start_like_the_program();
  mouse.Show();
  // With a refresh every 1000 microseconds and a whole second gone by, a picture is long overdue
  // when the calls start. The count must still be 0, since a picture taken between Hide() and
  // Show() would make the pointer flicker.
  m.refresh_us = 1000;
  m.advance_ms(1000);
  mouse.Hide();
  mouse.Position();
  mouse.Pressed(0);
  mouse.Show();
  EXPECT_EQ(m.presents, 0);
  kbhit();  // the program's polling presents
  EXPECT_EQ(m.presents, 1);
  EXPECT_TRUE(m.last_pointer_visible);
}

TEST_F(MouseClass, NothingActsBeforeEnable) {
  start();
  click(0, 10, 10);
  mouse.Show();
  EXPECT_FALSE(pc::mousedrv::pointer_shown());
  // The refused call must not use up the driver's count, which is why the same question yields 1
  // after Enable().
  EXPECT_EQ(mouse.Pressed(0), 0);
  mouse.Enable();
  EXPECT_EQ(mouse.Pressed(0), 1);  // the driver kept counting
}

TEST_F(MouseClass, LimitsFromTheProgramKeepThePointerInside) {
  start_like_the_program();
  mouse.yLimit(0, 79);
  m.move(639, 300);
  mouse.Position();
  EXPECT_EQ(Mouse::x, 639);
  EXPECT_EQ(Mouse::y, 79);
  mouse.Move(-10, -10);
  mouse.Position();
  EXPECT_EQ(Mouse::x, 0);
  EXPECT_EQ(Mouse::y, 0);
}

TEST_F(MouseClass, MotionReadsMickeysAtTheProgramsRatio) {
  start_like_the_program();  // 4 mickeys per 8 pixels
  // The first call empties the movement counters so that the second measures this move alone: 20
  // pixels * 4 / 8 = 10, and 40 pixels up give -20.
  mouse.Motion();
  m.move(340, 200);  // from the centre: 20 right, 40 up
  mouse.Motion();
  EXPECT_EQ(Mouse::xcount, 10);
  EXPECT_EQ(Mouse::ycount, -20);
}

TEST_F(MouseClass, ExcludeHidesOnlyOverTheRectangle) {
  start_like_the_program();
  mouse.Show();
  struct Case {
    int x, y, visible;
  };
  // Rectangle 100,100 - 200,150 with hot spot 0: hidden from 85,85 to 200,150.
  for (Case c : {Case{150, 120, 0}, Case{85, 85, 0}, Case{200, 150, 0}, Case{84, 120, 1}, Case{201, 120, 1},
                 Case{150, 151, 1}}) {
    mouse.Move(c.x, c.y);
    mouse.Position();
    mouse.Exclude(100, 100, 200, 150);
    EXPECT_EQ(Mouse::visible, c.visible) << c.x << "," << c.y;
    // Exclude() leaves the pointer hidden after a hit, so it is shown again before the next case.
    mouse.Show();
  }
}

TEST_F(MouseClass, CursorsPagesAndHotSpot) {
  start_like_the_program();
  // Two masks of 16 by 16 pixels at one bit per pixel take 64 bytes.
  static const uint8_t masks[64] = {};
  GraphicsCursor arrow{3, 5, masks};
  mouse.SetCursor(arrow);
  EXPECT_EQ(Mouse::hotx, 3);
  EXPECT_EQ(Mouse::hoty, 5);
  TextCursor text{0, 0xFFFF, 0x7700};
  mouse.SetCursor(text);
  EXPECT_EQ(Mouse::hotx, 0);
  EXPECT_EQ(Mouse::hoty, 0);
  mouse.Show();
  mouse.SetVideoPage(1);
  EXPECT_EQ(mouse.GetVideoPage(), 1);
  EXPECT_EQ(Mouse::visible, 1);
}

// The event routine: the driver calls MouseHandler, which saves into `mouse`.
class MouseEvents : public MouseClass {
 protected:
  void SetUp() override {
    MouseClass::SetUp();
    start_like_the_program();
    // The mask sets bits 0 to 6: movement, plus press and release of three buttons. The mouse has
    // to be enabled before this, as the base set-up has done.
    mouse.InstallHandler(0x7F, MouseHandler);
  }
  void settle() { mouse.Position(); }  // lets the driver take the machine's events
};

// Seven unread events fit. The newest is dropped rather than the oldest overwritten, so 107 is
// missing, and the eighth GetEvent() finds the queue empty and clears event and xcount.
TEST_F(MouseEvents, EighthEventIsDropped) {
  for (int i = 0; i < 8; ++i) m.move(100 + i, 50);
  settle();
  std::vector<int> xs;
  for (int i = 0; i < 8; ++i) {
    mouse.GetEvent();
    if (Mouse::event != 0) xs.push_back(Mouse::x);
  }
  EXPECT_EQ(xs, (std::vector<int>{100, 101, 102, 103, 104, 105, 106}));
  EXPECT_EQ(Mouse::event, 0);
  EXPECT_EQ(Mouse::xcount, 0);
}

// With the routine installed, Pressed() and Released() describe the event last fetched by
// GetEvent(), so an event must be fetched before they are asked.
TEST_F(MouseEvents, PressedAnswersFromTheLastEvent) {
  m.down(0, 30, 40);
  settle();
  mouse.GetEvent();
  EXPECT_NE(mouse.Pressed(0), 0);
  EXPECT_EQ(mouse.Pressed(1), 0);
  EXPECT_EQ(Mouse::x, 30);
  EXPECT_EQ(Mouse::button & 7, 1);
  m.up(0, 30, 40);
  settle();
  mouse.GetEvent();
  EXPECT_EQ(mouse.Pressed(0), 0);
  EXPECT_NE(mouse.Released(0), 0);
}

struct ClickCase {
  int apart_ms;
  int clicks;
  int double_click;
};

class MouseClicks : public MouseEvents, public testing::WithParamInterface<ClickCase> {};

// settle() follows each click so that the driver takes it at its own time; otherwise both would be
// taken together after the pause.
TEST_P(MouseClicks, CountWithinTheThreshold) {
  m.advance_ms(1000);
  click(0, 10, 10);
  settle();
  m.advance_ms(GetParam().apart_ms);
  click(0, 10, 10);
  settle();
  // Two clicks make four events, a press and a release each, and all must be fetched before the
  // count is complete.
  for (int i = 0; i < 4; ++i) mouse.GetEvent();
  EXPECT_EQ(mouse.MultiClick(0), GetParam().clicks);
  EXPECT_EQ(mouse.DoubleClick(0), GetParam().double_click);
  EXPECT_EQ(mouse.MultiClick(1), 0);
  mouse.ClearClick(0);
  EXPECT_EQ(mouse.MultiClick(0), 0);
}

// The default threshold lies between 200 and 300 ms: clicks 200 ms apart join into a double click,
// while at 300 ms the count starts again at 1.
INSTANTIATE_TEST_SUITE_P(Apart, MouseClicks,
                         testing::Values(ClickCase{200, 2, 1}, ClickCase{300, 1, 0}, ClickCase{100, 2, 1}),
                         [](const auto& info) { return std::to_string(info.param.apart_ms) + "ms"; });

TEST_F(MouseEvents, ClickThresholdCanBeWidened) {
  Mouse::SetClickThreshold(500);
  m.advance_ms(1000);
  for (int i = 0; i < 3; ++i) {
    click(1, 5, 5);
    settle();
    m.advance_ms(400);
  }
  for (int i = 0; i < 6; ++i) mouse.GetEvent();
  EXPECT_EQ(mouse.MultiClick(1), 3);
  // A double click means exactly two clicks, so a run of three does not count as one.
  EXPECT_EQ(mouse.DoubleClick(1), 0);
}

TEST_F(MouseEvents, DisableRemovesTheRoutineAndHides) {
  mouse.Show();
  mouse.Disable();
  EXPECT_EQ(Mouse::handlerInstalled, 0);
  EXPECT_EQ(Mouse::enabled, 0);
  EXPECT_FALSE(pc::mousedrv::pointer_shown());
  click(0, 1, 1);
  settle();
  // Equal head and tail pointers mean an empty queue: the click after Disable() was not recorded.
  EXPECT_EQ(Mouse::HeadPtr, Mouse::TailPtr);
}

TEST_F(MouseClass, WithoutADriverEverythingAnswersZero) {
  start(false);
  mouse.xLimit(0, 640);
  mouse.Enable();
  click(0, 10, 10);
  mouse.Show();
  mouse.Move(10, 10);
  mouse.Position();
  mouse.InstallHandler(0x7F, MouseHandler);
  EXPECT_EQ(Mouse::exists, 0);
  EXPECT_EQ(Mouse::enabled, 0);
  EXPECT_EQ(Mouse::visible, 0);
  EXPECT_EQ(Mouse::handlerInstalled, 0);
  EXPECT_EQ(mouse.Pressed(0), 0);
  EXPECT_EQ(mouse.Released(0), 0);
  // The point 0,0 lies inside this box, so the 0 comes from the missing driver and not from the
  // coordinates.
  EXPECT_EQ(mouse.InBox(0, 0, 639, 479), 0);
  EXPECT_EQ(mouse.MultiClick(0), 0);
  EXPECT_EQ(mouse.DoubleClick(0), 0);
  EXPECT_EQ(mouse.GetVideoPage(), 0);
  EXPECT_EQ(Mouse::x, 0);
  EXPECT_EQ(Mouse::y, 0);
}

}  // namespace

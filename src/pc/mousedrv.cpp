// The stand-in mouse driver: the interrupt 33h function set over the pointer
// moves and button changes that the machine reports.
#include "pc/mousedrv.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "pc/devices.h"

namespace pc {

namespace {

constexpr int button_count = 2;  // reported by the reset; the middle button works all the same
constexpr uint8_t version_major = 8;
constexpr uint8_t version_minor = 0x20;
constexpr uint8_t mouse_type_ps2 = 4;
constexpr uint8_t mouse_irq_ps2 = 0;
constexpr int default_speed_threshold = 64;

struct ButtonCounter {
  uint16_t count = 0;
  int16_t x = 0, y = 0;  // where the last one happened
};

struct Limits {
  int min = 0, max = 0;
};

// The whole state of the one driver: machine events change it through mouse_event and
// mouse_release_all, and the program reads and sets it through int33.
struct Driver {
  bool installed = true;
  int show_counter = -1;  // shown at 0
  int x = 320, y = 240;
  Limits x_limits{0, machine::screen_width - 1};
  Limits y_limits{0, machine::screen_height - 1};
  uint8_t held = 0;  // bit 0 left, 1 right, 2 middle
  bool quit_released = false;
  std::array<ButtonCounter, 3> presses{}, releases{};
  // Motion: raw pointer position of the last move, and mickeys in eighths.
  int raw_x = 320, raw_y = 240;
  // Fractions of a mickey wait here between moves, so that slow movement is not lost to rounding.
  int mickey_eighths_x = 0, mickey_eighths_y = 0;
  int16_t motion_x = 0, motion_y = 0;    // since the last 0Bh
  int16_t mickeys_x = 0, mickeys_y = 0;  // running totals for the event routine
  int ratio_x = 8, ratio_y = 16;         // mickeys per 8 pixels
  int speed_threshold = default_speed_threshold;
  uint16_t event_mask = 0;
  MouseEventRoutine routine = nullptr;
  int16_t hot_x = 0, hot_y = 0;
  std::array<uint8_t, 64> cursor_masks{};
  uint16_t text_type = 0, text_screen_mask = 0, text_cursor_mask = 0;
  uint16_t page = 0;
};

Driver driver;

int16_t as_signed(uint16_t value) { return static_cast<int16_t>(value); }

// Has to follow each change of position or limits; std::clamp needs min <= max, which ordered()
// provides for limits set by the program.
void clamp_pointer() {
  driver.x = std::clamp(driver.x, driver.x_limits.min, driver.x_limits.max);
  driver.y = std::clamp(driver.y, driver.y_limits.min, driver.y_limits.max);
}

// Takes the two ends in either order and as signed values: 0xFFFF is -1, so the pair (100, 0xFFFF)
// becomes -1..100.
Limits ordered(uint16_t a, uint16_t b) {
  int lo = as_signed(a), hi = as_signed(b);
  if (lo > hi) std::swap(lo, hi);
  return {lo, hi};
}

// Does the work of function 00h. The held buttons, the raw position, the running mickey totals,
// the cursor shapes and quit_released stay as they are, unlike in mousedrv::reset, which replaces
// the whole state.
void driver_reset() {
  driver.show_counter = -1;
  driver.x_limits = {0, machine::screen_width - 1};
  driver.y_limits = {0, machine::screen_height - 1};
  // The + 1 picks the upper of the two middle pixels: limits 0..639 give 320.
  driver.x = (driver.x_limits.min + driver.x_limits.max + 1) / 2;
  driver.y = (driver.y_limits.min + driver.y_limits.max + 1) / 2;
  driver.presses = {};
  driver.releases = {};
  driver.mickey_eighths_x = driver.mickey_eighths_y = 0;
  driver.motion_x = driver.motion_y = 0;
  driver.ratio_x = 8;
  driver.ratio_y = 16;
  driver.speed_threshold = default_speed_threshold;
  driver.event_mask = 0;
  driver.routine = nullptr;
  driver.page = 0;
}

// Serves 05h and 06h, which differ only in the array of counters passed in. Reading a count sets
// it to 0 but leaves its position, so asking twice for presses with none in between answers 0 and
// the same place.
void button_info(MouseRegs& regs, std::array<ButtonCounter, 3>& counters) {
  regs.ax = driver.held;
  uint16_t b = regs.bx;
  // There are counters for buttons 0 to 2; a higher number answers a count of 0 and the current
  // pointer position.
  if (b >= counters.size()) {
    regs.bx = 0;
    regs.cx = static_cast<uint16_t>(driver.x);
    regs.dx = static_cast<uint16_t>(driver.y);
    return;
  }
  regs.bx = std::exchange(counters[b].count, 0);
  // After a quit request every button reads released, however often it is asked:
  // a loop that runs until the button is let go ends at its next test.
  if (driver.quit_released && &counters == &driver.releases && regs.bx == 0) {
    regs.bx = 1;
    regs.cx = static_cast<uint16_t>(driver.x);
    regs.dx = static_cast<uint16_t>(driver.y);
  }
  regs.cx = static_cast<uint16_t>(counters[b].x);
  regs.dx = static_cast<uint16_t>(counters[b].y);
}

// Calls the program's routine when at least one condition bit is in its mask. AX then carries the
// whole condition, including bits the mask does not ask for, so callers must update the driver
// state before coming here.
void call_routine(uint16_t condition) {
  if (driver.routine == nullptr || (condition & driver.event_mask) == 0) return;
  MouseRegs regs;
  regs.ax = condition;
  regs.bx = driver.held;
  regs.cx = static_cast<uint16_t>(driver.x);
  regs.dx = static_cast<uint16_t>(driver.y);
  regs.di = static_cast<uint16_t>(driver.mickeys_x);
  regs.si = static_cast<uint16_t>(driver.mickeys_y);
  driver.routine(regs);
}

// Mickeys from a pointer move of dx, dy pixels, with the ratio in force.
void count_motion(int dx, int dy) {
  driver.mickey_eighths_x += dx * driver.ratio_x;
  driver.mickey_eighths_y += dy * driver.ratio_y;
  // Whole mickeys are taken out and the rest is kept with its sign. At ratio 10 a move of 1 pixel
  // adds 10 eighths: 1 mickey is counted and 2 eighths remain for the next move.
  int mx = driver.mickey_eighths_x / 8, my = driver.mickey_eighths_y / 8;
  driver.mickey_eighths_x -= mx * 8;
  driver.mickey_eighths_y -= my * 8;
  // The sums are cut back to 16 bits, so a counter that is not read for long wraps around.
  driver.motion_x = static_cast<int16_t>(driver.motion_x + mx);
  driver.motion_y = static_cast<int16_t>(driver.motion_y + my);
  driver.mickeys_x = static_cast<int16_t>(driver.mickeys_x + mx);
  driver.mickeys_y = static_cast<int16_t>(driver.mickeys_y + my);
}

// Moves the pointer to a raw machine position; condition bit 1 when it moved.
uint16_t move_to(int raw_x, int raw_y) {
  // Measured between raw positions before they are overwritten, not between clamped ones, so
  // mickeys are still counted while the pointer is stopped at a limit.
  count_motion(raw_x - driver.raw_x, raw_y - driver.raw_y);
  bool moved = raw_x != driver.raw_x || raw_y != driver.raw_y;
  driver.raw_x = raw_x;
  driver.raw_y = raw_y;
  driver.x = raw_x;
  driver.y = raw_y;
  clamp_pointer();
  return moved ? 1 : 0;
}

// Condition bits of a press (2, 8, 32) or release (4, 16, 64) of a button.
uint16_t condition_bit(int button, bool press) {
  // Each button takes two bits above the move bit: a right press is 2 << 2 = 8 and a middle
  // release is 4 << 4 = 64.
  return static_cast<uint16_t>((press ? 2 : 4) << (2 * button));
}

// Records a press or release and returns its condition bit, or 0 when nothing changed.
uint16_t change_button(int button, bool press) {
  if (button < 0 || button > 2) return 0;
  uint8_t bit = static_cast<uint8_t>(1 << button);
  // A repeated press or release of a button already in that state is dropped, so it neither raises
  // the count nor calls the routine.
  if (press == ((driver.held & bit) != 0)) return 0;
  // Once quitting has begun no press is accepted, or a button could become held again after the
  // forced release.
  if (press && driver.quit_released) return 0;
  driver.held = static_cast<uint8_t>(press ? driver.held | bit : driver.held & ~bit);
  ButtonCounter& counter = press ? driver.presses[button] : driver.releases[button];
  ++counter.count;
  counter.x = static_cast<int16_t>(driver.x);
  counter.y = static_cast<int16_t>(driver.y);
  return condition_bit(button, press);
}

// The machine's input, taken as pump() takes it but without presenting: the
// program calls the driver between Hide and Show, and a picture shown there
// would lack its pointer.
void take_input() {
  if (!machine::installed()) return;
  machine::Event event;
  while (machine::current().poll_event(event)) {
    if (event.kind == machine::Event::Kind::key)
      detail::keyboard_push(event.key);
    else
      detail::mouse_event(event);
  }
  // Done after the queue is empty, so that a press still waiting in it is recorded and then
  // released as well.
  if (machine::quit_requested()) detail::mouse_release_all();
}

}  // namespace

void int33(MouseRegs& regs) {
  // Input is taken before the driver check, so waiting keys are passed on even when there is no
  // mouse driver.
  take_input();
  if (!driver.installed) {
    regs.ax = 0;
    return;
  }
  switch (regs.ax) {
    case 0x00:
      driver_reset();
      regs.ax = 0xFFFF;
      regs.bx = button_count;
      break;
    case 0x01:
      // Capped at 0, so extra calls to show do not pile up: after two hides two shows are needed,
      // but after any number of shows one hide is enough.
      driver.show_counter = std::min(driver.show_counter + 1, 0);
      break;
    case 0x02:
      --driver.show_counter;
      break;
    case 0x03:
      regs.bx = driver.held;
      regs.cx = static_cast<uint16_t>(driver.x);
      regs.dx = static_cast<uint16_t>(driver.y);
      break;
    case 0x04:
      // The raw position is left alone, so a jump made by the program counts no mickeys.
      driver.x = as_signed(regs.cx);
      driver.y = as_signed(regs.dx);
      clamp_pointer();
      break;
    case 0x05:
      button_info(regs, driver.presses);
      break;
    case 0x06:
      button_info(regs, driver.releases);
      break;
    case 0x07:
      driver.x_limits = ordered(regs.cx, regs.dx);
      clamp_pointer();
      break;
    case 0x08:
      driver.y_limits = ordered(regs.cx, regs.dx);
      clamp_pointer();
      break;
    case 0x09:
      driver.hot_x = as_signed(regs.bx);
      driver.hot_y = as_signed(regs.cx);
      // A null pointer keeps the masks already stored; otherwise 64 bytes are read from it.
      if (regs.es_dx != nullptr)
        std::memcpy(driver.cursor_masks.data(), regs.es_dx, driver.cursor_masks.size());
      break;
    case 0x0A:
      driver.text_type = regs.bx;
      driver.text_screen_mask = regs.cx;
      driver.text_cursor_mask = regs.dx;
      break;
    case 0x0B:
      // Reading empties the counters, so each call gets the movement since the one before.
      regs.cx = static_cast<uint16_t>(std::exchange(driver.motion_x, 0));
      regs.dx = static_cast<uint16_t>(std::exchange(driver.motion_y, 0));
      break;
    case 0x0F:
      // A ratio of 0 or below is ignored and the old one stays in force, separately for each axis.
      if (as_signed(regs.cx) > 0) driver.ratio_x = as_signed(regs.cx);
      if (as_signed(regs.dx) > 0) driver.ratio_y = as_signed(regs.dx);
      break;
    case 0x13:
      driver.speed_threshold = regs.dx == 0 ? default_speed_threshold : regs.dx;
      break;
    case 0x14: {
      // The old mask and routine go back in the same registers, so a program can put them back
      // later by passing them in again.
      uint16_t old_mask = driver.event_mask;
      MouseEventRoutine old_routine = driver.routine;
      driver.event_mask = regs.cx;
      driver.routine = regs.routine;
      regs.cx = old_mask;
      regs.routine = old_routine;
      break;
    }
    case 0x1D:
      driver.page = regs.bx;
      break;
    case 0x1E:
      regs.bx = driver.page;
      break;
    case 0x24:
      // Packs major and minor into 0x0820; the type and interrupt below give 0x0400.
      regs.bx = static_cast<uint16_t>(version_major << 8 | version_minor);
      regs.cx = static_cast<uint16_t>(mouse_type_ps2 << 8 | mouse_irq_ps2);
      break;
    default:
      break;
  }
}

namespace mousedrv {
void set_installed(bool installed) { driver.installed = installed; }
bool installed() { return driver.installed; }
bool pointer_shown() { return driver.installed && driver.show_counter == 0; }
int pointer_x() { return driver.x; }
int pointer_y() { return driver.y; }
void reset() {
  // A new Driver starts out installed, so the choice has to be carried over the assignment.
  bool installed = driver.installed;
  driver = Driver{};
  driver.installed = installed;
}
}  // namespace mousedrv

namespace detail {

void mouse_event(const machine::Event& event) {
  if (!driver.installed || event.kind == machine::Event::Kind::key) return;
  // The move comes first, so that a press or release is counted at the position of its own event.
  // Both end up in one call of the routine: moving and pressing left gives condition 1 | 2 = 3.
  uint16_t condition = move_to(event.x, event.y);
  if (event.kind == machine::Event::Kind::button_down) condition |= change_button(event.button, true);
  if (event.kind == machine::Event::Kind::button_up) condition |= change_button(event.button, false);
  if (condition != 0) call_routine(condition);
}

void mouse_release_all() {
  // Set before the driver check, so that it also holds for a driver installed afterwards; only
  // mousedrv::reset clears it.
  driver.quit_released = true;
  if (!driver.installed) return;
  for (int button = 0; button < 3; ++button) {
    // Only a held button gives a condition, so the repeated calls from take_input after a quit
    // request do not call the routine again.
    uint16_t condition = change_button(button, false);
    if (condition != 0) call_routine(condition);
  }
}

}  // namespace detail
}  // namespace pc

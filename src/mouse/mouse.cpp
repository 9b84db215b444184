/*
 * Talks to the mouse driver through interrupt 33h and keeps the last known state in class-wide
 * fields. Position and Motion ask the driver directly, as do Pressed and Released while no event
 * routine is installed. With MouseHandler installed, events go through Save into a ring queue, and
 * each GetEvent moves one record into the fields that Pressed, Released and InBox read. Methods
 * that test active() do nothing until the constructor has found a driver and Enable has run.
 */
#include "mouse/mouse.h"

#include <mutex>
#include <new>

#include "pc/console.h"
#include "pc/runtime.h"

uint8_t Mouse::exists = 0, Mouse::enabled = 0, Mouse::visible = 0, Mouse::buttons = 0, Mouse::button = 0;
int16_t Mouse::x = 0, Mouse::y = 0, Mouse::xcount = 0, Mouse::ycount = 0;
uint8_t Mouse::hotx = 0, Mouse::hoty = 0;
uint16_t Mouse::oldeventmask = 0;
pc::MouseEventRoutine Mouse::oldevent = nullptr;
uint16_t Mouse::clickThreshold = 250;
uint8_t Mouse::handlerInstalled = 0;
uint8_t Mouse::HeadPtr = 0, Mouse::TailPtr = 0;
uint8_t Mouse::event = 0;

namespace {

constexpr int queue_size = 8;

// Stands in for "interrupts disabled" while the queue is worked on: the event
// routine may run on another thread than GetEvent.
std::mutex queue_mutex;

pc::MouseRegs call_driver(uint16_t function, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  pc::MouseRegs regs;
  regs.ax = function;
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
  pc::int33(regs);
  return regs;
}

uint16_t reg(int value) { return static_cast<uint16_t>(value); }

bool active() { return Mouse::exists && Mouse::enabled; }

// Driver condition bit of a press of button 0, 1, 2 (a release is twice it).
int press_bit(int b) { return 2 << (2 * b); }

uint8_t next(uint8_t ptr) { return static_cast<uint8_t>((ptr + 1) % queue_size); }

}  // namespace

Mouse::Mouse() {
  pc::MouseRegs regs = call_driver(0x00);
  buttons = static_cast<uint8_t>(regs.bx);
  visible = 0;
  exists = regs.ax != 0 ? 1 : 0;
  if (!exists) return;

  // Function 14h exchanges event routines, so the mask and routine it hands back are kept for the
  // destructor to restore.
  pc::MouseRegs swap;
  swap.ax = 0x14;
  pc::int33(swap);
  oldeventmask = swap.cx;
  oldevent = swap.routine;

  // Each register packs two bytes: bx 0x0814 gives major 0x08 and minor 0x14, while cx holds the
  // type above the interrupt number.
  regs = call_driver(0x24);
  type_ = static_cast<uint8_t>(regs.cx >> 8);
  major_ = static_cast<uint8_t>(regs.bx >> 8);
  minor_ = static_cast<uint8_t>(regs.bx);
  irq_ = static_cast<uint8_t>(regs.cx);
}

Mouse::~Mouse() {
  if (!exists) return;
  // The reset goes first because it also clears the driver's event mask, which would undo the
  // restored routine.
  call_driver(0x00);
  if (oldeventmask != 0) {
    pc::MouseRegs swap;
    swap.ax = 0x14;
    swap.cx = oldeventmask;
    swap.routine = oldevent;
    pc::int33(swap);
  }
}

void Mouse::Enable() {
  if (!exists || enabled) return;
  // ClearHandler keeps eventmask_ and routine_, so a Disable followed by Enable puts the same
  // routine back.
  if (eventmask_ != 0 && !handlerInstalled)
    InstallHandler(eventmask_, routine_ != nullptr ? routine_ : MouseHandler);
  enabled = 1;
}

void Mouse::Disable() {
  if (!active()) return;
  if (handlerInstalled) {
    ClearHandler();
    // ClearClick and Hide both test active(), so enabled may drop only after them.
    for (int b = 0; b < 3; ++b) ClearClick(b);
  }
  Hide();
  enabled = 0;
}

void Mouse::Show() {
  if (!active()) return;
  call_driver(0x01);
  visible = 1;
}

void Mouse::Hide() {
  // The driver counts hides, and a second one would take two shows to undo; visible prevents that.
  if (!active() || !visible) return;
  call_driver(0x02);
  visible = 0;
}

void Mouse::xLimit(int min, int max) {
  if (exists) call_driver(0x07, 0, reg(min), reg(max));
}

void Mouse::yLimit(int min, int max) {
  if (exists) call_driver(0x08, 0, reg(min), reg(max));
}

void Mouse::MickToPix(int h, int v) {
  if (exists) call_driver(0x0F, 0, reg(h), reg(v));
}

void Mouse::SetSpeedThreshold(unsigned t) {
  if (exists) call_driver(0x13, 0, 0, reg(static_cast<int>(t)));
}

void Mouse::Position() {
  if (!active()) return;
  pc::MouseRegs regs = call_driver(0x03);
  button = static_cast<uint8_t>(regs.bx);
  x = static_cast<int16_t>(regs.cx);
  y = static_cast<int16_t>(regs.dx);
}

namespace {
// Pressed and Released: function 05h or 06h; bit is the press or release bit
// of the event routine's condition bits.
int button_count(uint16_t function, int b, bool release) {
  if (!active()) return 0;
  // With a routine installed the answer is the condition bit from the last GetEvent, not a count:
  // for button 1 a press gives 8 and a release 16.
  if (Mouse::handlerInstalled && b >= 0 && b <= 2) return Mouse::event & (press_bit(b) << (release ? 1 : 0));
  pc::MouseRegs regs = call_driver(function, reg(b));
  Mouse::button = static_cast<uint8_t>(regs.ax);
  // A zero count brings no new press or release position, so x and y keep their values.
  if (regs.bx != 0) {
    Mouse::x = static_cast<int16_t>(regs.cx);
    Mouse::y = static_cast<int16_t>(regs.dx);
  }
  return regs.bx;
}
}  // namespace

int Mouse::Pressed(int b) { return button_count(0x05, b, false); }
int Mouse::Released(int b) { return button_count(0x06, b, true); }

int Mouse::InBox(int x1, int y1, int x2, int y2) {
  if (!active()) return 0;
  return x1 <= x && x <= x2 && y1 <= y && y <= y2 ? 1 : 0;
}

void Mouse::Move(int new_x, int new_y) {
  Hide();
  if (!active()) return;
  call_driver(0x04, 0, reg(new_x), reg(new_y));
  Show();
}

int Mouse::GetVideoPage() {
  if (!exists) return 0;
  return call_driver(0x1E).bx;
}

void Mouse::SetVideoPage(int p) {
  Hide();
  if (!exists) return;
  // Needs only exists, so the page changes even while Hide and Show are idle because the mouse is
  // disabled.
  call_driver(0x1D, reg(p));
  Show();
}

void Mouse::SetCursor(TextCursor& cursor) {
  if (!exists) return;
  call_driver(0x0A, cursor.type, cursor.screen_mask, cursor.cursor_mask);
  hotx = hoty = 0;
}

void Mouse::SetCursor(GraphicsCursor& cursor) {
  if (!exists) return;
  pc::MouseRegs regs;
  regs.ax = 0x09;
  regs.bx = cursor.hotx;
  regs.cx = cursor.hoty;
  regs.es_dx = cursor.mask;
  pc::int33(regs);
  hotx = cursor.hotx;
  hoty = cursor.hoty;
}

void Mouse::Motion() {
  if (!active()) return;
  pc::MouseRegs regs = call_driver(0x0B);
  xcount = static_cast<int16_t>(regs.cx);
  ycount = static_cast<int16_t>(regs.dx);
}

void Mouse::Exclude(int x1, int y1, int x2, int y2) {
  if (!active()) return;
  // The pointer image is 16 pixels wide and high and starts at x - hotx, y - hoty. It touches the
  // box from 15 pixels before the first edge: with x1 = 100 and hotx = 0, hiding starts at x = 85.
  if (x1 + hotx - 15 <= x && x <= x2 + hotx && y1 + hoty - 15 <= y && y <= y2 + hoty)
    Hide();
  else
    Show();
}

void Mouse::SetClickThreshold(unsigned t) { clickThreshold = static_cast<uint16_t>(t); }

int Mouse::MultiClick(int b) {
  if (!active() || b < 0 || b > 2) return 0;
  return clicks_[b];
}

int Mouse::DoubleClick(int b) { return MultiClick(b) == 2 ? 1 : 0; }

void Mouse::ClearClick(int b) {
  if (active() && b >= 0 && b <= 2) clicks_[b] = 0;
}

void Mouse::InstallHandler(unsigned mask, pc::MouseEventRoutine routine) {
  if (!exists) return;
  pc::MouseRegs regs;
  regs.ax = 0x14;
  regs.cx = static_cast<uint16_t>(mask);
  regs.routine = routine;
  // Called before the lock is taken, so an event routine that runs meanwhile can still enter Save;
  // whatever it queues is dropped by the reset below.
  pc::int33(regs);
  std::lock_guard lock(queue_mutex);
  handlerInstalled = 1;
  HeadPtr = TailPtr = 0;
  eventmask_ = static_cast<uint8_t>(mask);
  routine_ = routine;
}

void Mouse::ClearHandler() {
  if (!exists) return;
  pc::MouseRegs regs;
  regs.ax = 0x14;
  pc::int33(regs);
  std::lock_guard lock(queue_mutex);
  handlerInstalled = 0;
  HeadPtr = TailPtr = 0;
}

void Mouse::Save(int bits, int state, int at_x, int at_y, int mickeys_x, int mickeys_y) {
  std::lock_guard lock(queue_mutex);
  // One slot stays free because equal indexes mean empty; when full, the new event is lost and the
  // older ones stay.
  if (next(HeadPtr) == TailPtr) return;  // full: holds at most 7 events

  MouseEvent& record = queue_[HeadPtr];
  record.event = static_cast<uint8_t>(bits);
  if (bits & (2 | 8 | 32)) {
    record.time = pc::bios_tick_count() * 55;
    uint8_t shift = pc::bios_shift_flags();
    // For example, state 1 with shift flags 2 gives 1 + 32, and the Shift bit below makes it 41.
    record.buttons = static_cast<uint8_t>(state + 16 * shift);
    if (shift & 3) record.buttons = static_cast<uint8_t>(record.buttons + 8);
  } else {
    record.time = 0;
    record.buttons = static_cast<uint8_t>(state);
  }
  record.x = static_cast<int16_t>(at_x);
  record.y = static_cast<int16_t>(at_y);
  record.xcount = static_cast<int16_t>(mickeys_x);
  record.ycount = static_cast<int16_t>(mickeys_y);
  HeadPtr = next(HeadPtr);
}

void Mouse::GetEvent() {
  if (!active()) return;
  std::lock_guard lock(queue_mutex);
  // An empty queue clears the event and the motion counts, but leaves button, x and y as last
  // known.
  if (HeadPtr == TailPtr) {
    event = 0;
    xcount = ycount = 0;
    return;
  }
  const MouseEvent& record = queue_[TailPtr];
  event = record.event;
  button = record.buttons;
  x = record.x;
  y = record.y;
  xcount = record.xcount;
  ycount = record.ycount;
  if (record.time != 0) {
    // If several press bits are set, only one button is counted: left before right before middle.
    int b = (event & 2) ? 0 : (event & 8) ? 1 : 2;
    // Press times move in steps of 55 ms, so at the default 250 a gap of 4 ticks (220) extends the
    // run, while 5 ticks (275) restart it at 1.
    if (record.time - last_press_[b] < clickThreshold)
      ++clicks_[b];
    else
      clicks_[b] = 1;
    last_press_[b] = record.time;
  }
  TailPtr = next(TailPtr);
}

void Mouse::ClearEvent() {
  event = button = 0;
  x = y = xcount = ycount = 0;
}

void Mouse::ClearBuffer() {
  std::lock_guard lock(queue_mutex);
  HeadPtr = TailPtr = 0;
}

void Mouse::ResetClassState() {
  exists = enabled = visible = buttons = button = 0;
  x = y = xcount = ycount = 0;
  hotx = hoty = 0;
  oldeventmask = 0;
  oldevent = nullptr;
  clickThreshold = 250;
  handlerInstalled = 0;
  HeadPtr = TailPtr = 0;
  event = 0;
}

void MouseHandler(const pc::MouseRegs& regs) {
  // The order matters: di carries the horizontal count and si the vertical one.
  mouse.Save(regs.ax, regs.bx, regs.cx, regs.dx, regs.di, regs.si);
}

namespace {
// Raw bytes, so that the start-up callbacks, not static initialisation, decide when the object is
// built and destroyed. The mouse reference below can bind to the address earlier, but must not be
// used before the first callback has run.
alignas(Mouse) unsigned char mouse_storage[sizeof(Mouse)];
struct Registration {
  Registration() {
    pc::at_startup([] { new (mouse_storage) Mouse(); },
                   [] { std::launder(reinterpret_cast<Mouse*>(mouse_storage))->~Mouse(); });
  }
} registration;
}  // namespace

Mouse& mouse = *reinterpret_cast<Mouse*>(mouse_storage);

// The mouse driver of the stand-in PC, reached like interrupt 33h: a function
// number in AX and a small register set in one call. The pointer itself is
// drawn by the machine over the presented picture, never into the screen.
#pragma once

#include <cstdint>

namespace pc {

struct MouseRegs;
// Event routine installed with function 14h; called at interrupt time with
// AX = condition bits, BX = buttons, CX = x, DX = y, DI/SI = mickey counts.
using MouseEventRoutine = void (*)(const MouseRegs& regs);

struct MouseRegs {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  uint16_t si = 0;
  uint16_t di = 0;
  const void* es_dx = nullptr;          // far pointer argument (cursor masks)
  MouseEventRoutine routine = nullptr;  // far routine argument of function 14h
};

// Functions: 00h reset (AX = FFFFh, BX = buttons), 01h/02h show/hide (a
// counter, shown at 0), 03h position and buttons, 04h set position, 05h/06h
// press/release count of button BX since the last such call with the position
// of the last one, 07h/08h limits (the pointer is kept inside them), 09h/0Ah
// graphics/text cursor, 0Bh motion counters, 0Fh mickeys per 8 pixels, 13h
// double-speed threshold, 14h swap event routine, 1Dh/1Eh display page, 24h
// version and type. Without a driver every call answers AX = 0.
void int33(MouseRegs& regs);

namespace mousedrv {
void set_installed(bool installed);  // whether a driver is present at all
bool installed();
bool pointer_shown();  // the driver's show counter is at 0
int pointer_x();
int pointer_y();
void reset();  // power-on state, for tests; keeps the set_installed choice
}  // namespace mousedrv

}  // namespace pc

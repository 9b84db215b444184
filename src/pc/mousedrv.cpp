// Placeholder: replaced by the mouse driver.
#include "pc/mousedrv.h"

#include "pc/devices.h"

namespace pc {
void int33(MouseRegs& regs) { regs.ax = 0; }
namespace mousedrv {
void set_installed(bool) {}
bool installed() { return false; }
bool pointer_shown() { return false; }
int pointer_x() { return 0; }
int pointer_y() { return 0; }
void reset() {}
}  // namespace mousedrv
namespace detail {
void mouse_event(const machine::Event&) {}
void mouse_release_all() {}
}  // namespace detail
}  // namespace pc

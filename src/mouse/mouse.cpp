// Placeholder: replaced by the Mouse class.
#include "mouse/mouse.h"

#include <new>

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

Mouse::Mouse() {}
Mouse::~Mouse() {}
void Mouse::Enable() {}
void Mouse::Disable() {}
void Mouse::Show() {}
void Mouse::Hide() {}
void Mouse::xLimit(int, int) {}
void Mouse::yLimit(int, int) {}
void Mouse::MickToPix(int, int) {}
void Mouse::SetSpeedThreshold(unsigned) {}
void Mouse::Position() {}
int Mouse::Pressed(int) { return 0; }
int Mouse::Released(int) { return 0; }
int Mouse::InBox(int, int, int, int) { return 0; }
void Mouse::Move(int, int) {}
int Mouse::GetVideoPage() { return 0; }
void Mouse::SetVideoPage(int) {}
void Mouse::SetCursor(TextCursor&) {}
void Mouse::SetCursor(GraphicsCursor&) {}
void Mouse::Motion() {}
void Mouse::Exclude(int, int, int, int) {}
void Mouse::SetClickThreshold(unsigned t) { clickThreshold = uint16_t(t); }
int Mouse::MultiClick(int) { return 0; }
int Mouse::DoubleClick(int) { return 0; }
void Mouse::ClearClick(int) {}
void Mouse::InstallHandler(unsigned, pc::MouseEventRoutine) {}
void Mouse::ClearHandler() {}
void Mouse::Save(int, int, int, int, int, int) {}
void Mouse::GetEvent() {}
void Mouse::ClearEvent() {}
void Mouse::ClearBuffer() {}
void MouseHandler(const pc::MouseRegs&) {}

namespace {
alignas(Mouse) unsigned char mouse_storage[sizeof(Mouse)];
struct Registration {
  Registration() {
    pc::at_startup([] { new (mouse_storage) Mouse(); }, [] { std::launder(reinterpret_cast<Mouse*>(mouse_storage))->~Mouse(); });
  }
} registration;
}  // namespace

Mouse& mouse = *reinterpret_cast<Mouse*>(mouse_storage);

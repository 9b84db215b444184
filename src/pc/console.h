// Console and run-time services: keyboard, millisecond wait, text output.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

// A key is waiting. Extended keys read as 0, then their scan code.
int kbhit();
// Unbuffered read without echo. Waits for a key; a read that can never be
// answered, and every read after a quit request, answers Escape (27). While
// the text page is shown a mouse click answers too, as Enter (13).
int getch();
// Waits the time given, also after a quit request (waits are short and bounded).
void delay(unsigned milliseconds);
// Formatted output to the text console: the text page and standard output.
int con_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace pc {
uint32_t bios_tick_count();  // 18.2 Hz ticks since start (0040:006Ch)
uint8_t bios_shift_flags();  // keyboard shift state (0040:0017h)
// Where console text goes (standard output by default); for tests.
void set_console_sink(std::function<void(std::string_view)> sink);
void reset_keyboard();
// The keyboard, the text page and what was printed on it, as at power-on.
void reset_console();
// Whether the screen shows the text page: in text mode, and during a key wait
// that follows printing (the message stays readable until it is answered).
bool text_page_shown();
// Text was printed and no key has been read since.
bool console_text_unanswered();
// A key wait that follows printing is in progress: the machine's prompt shows.
bool key_awaited_after_text();
// A key wait is in progress while the text page shows: a click answers it and
// is used up (the mouse driver sees neither its press nor its release).
bool click_answers_key_wait();
}  // namespace pc

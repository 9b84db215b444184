#include "pc/console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <string>
#include <utility>

#include "machine/machine.h"
#include "pc/devices.h"
#include "pc/runtime.h"
#include "pc/text_screen.h"

namespace pc {

namespace {

constexpr std::size_t keyboard_buffer_size = 15;  // like the BIOS type-ahead buffer
constexpr int escape = 27;

std::deque<int> key_buffer;
int pending_scan = 0;  // second half of an extended key already read as 0
constexpr int enter = 13;

bool text_unanswered = false;  // printed since the last key read
bool waiting_after_text = false;
int key_waits = 0;  // getch calls waiting now
uint64_t button_presses = 0;

std::function<void(std::string_view)>& console_sink() {
  static std::function<void(std::string_view)> sink;
  return sink;
}

void write_console(std::string_view text) {
  text_write(text);
  if (!text.empty()) text_unanswered = true;
  if (console_sink()) {
    console_sink()(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

bool key_ready() { return pending_scan != 0 || !key_buffer.empty(); }

int take_key() {
  if (pending_scan != 0) return std::exchange(pending_scan, 0);
  int code = key_buffer.front();
  key_buffer.pop_front();
  if (code >= 256) {
    pending_scan = code - 256;
    return 0;
  }
  return code;
}

bool keys_can_come() { return machine::installed() && machine::current().keys_possible(); }

// Marks a key wait after printing for its duration: the text page is shown then.
class TextWait {
 public:
  TextWait() : outer_(waiting_after_text) {
    waiting_after_text = waiting_after_text || text_unanswered;
    ++key_waits;
  }
  ~TextWait() {
    waiting_after_text = outer_;
    --key_waits;
  }
  TextWait(const TextWait&) = delete;
  TextWait& operator=(const TextWait&) = delete;

 private:
  bool outer_;
};

int answered(int code) {
  text_unanswered = false;
  return code;
}

}  // namespace

uint32_t bios_tick_count() {
  if (!machine::installed()) return 0;
  uint64_t ms = machine::current().now_us() / 1000;
  return static_cast<uint32_t>(ms * 182 / 10000);
}

uint8_t bios_shift_flags() { return 0; }

bool text_page_shown() { return in_text_mode() || waiting_after_text; }

bool console_text_unanswered() { return text_unanswered; }

bool key_awaited_after_text() { return waiting_after_text; }

bool click_answers_key_wait() { return key_waits > 0 && text_page_shown(); }

void set_console_sink(std::function<void(std::string_view)> sink) { console_sink() = std::move(sink); }

void reset_keyboard() {
  key_buffer.clear();
  pending_scan = 0;
}

void reset_console() {
  reset_keyboard();
  text_unanswered = false;
  waiting_after_text = false;
  key_waits = 0;
  text_clear();
}

namespace detail {
void keyboard_push(int code) {
  if (code <= 0 || code >= 512) return;
  if (key_buffer.size() >= keyboard_buffer_size) return;
  key_buffer.push_back(code);
}

void button_pressed() { ++button_presses; }
}  // namespace detail

}  // namespace pc

int kbhit() {
  pc::pump();
  if (machine::quit_requested()) return 1;
  return pc::key_ready() ? 1 : 0;
}

int getch() {
  // Marked first: a click that the first pump takes answers this wait.
  pc::TextWait text_wait;
  pc::pump();
  const uint64_t presses = pc::button_presses;
  for (;;) {
    if (machine::quit_requested()) return pc::escape;
    if (pc::key_ready()) return pc::answered(pc::take_key());
    // While text is on the screen a click answers like Enter.
    if (pc::text_page_shown() && pc::button_presses != presses) return pc::answered(pc::enter);
    if (!pc::keys_can_come()) return pc::escape;
    pc::halt();
  }
}

// Waits through the machine even after a quit request, so that time moves in
// every loop that delays (a loop the quit rule does not end cannot spin).
void delay(unsigned milliseconds) {
  uint64_t present_due = pc::detail::pump_then_present();
  if (!machine::installed()) return;
  machine::Machine& m = machine::current();
  const uint64_t deadline = m.now_us() + uint64_t{milliseconds} * 1000;
  while (m.now_us() < deadline) {
    m.wait_until(std::min(deadline, present_due));
    present_due = pc::detail::pump_then_present();
  }
}

int con_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) {
    va_end(args);
    return length;
  }
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  text.resize(static_cast<std::size_t>(length));
  pc::write_console(text);
  return length;
}

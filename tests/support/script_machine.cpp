/*
 * Plays scripted input on a simulated clock, so that nothing here really waits. Events sit in one
 * list sorted by time; wait_until() moves now_ to the next event or deadline, and poll_event()
 * then hands out what is due, one event a call. Presented frames and capture calls are recorded
 * along the way.
 */
#include "support/script_machine.h"

#include <algorithm>

namespace testing_support {

namespace {

machine::Event key_event(int code) {
  machine::Event e;
  e.kind = machine::Event::Kind::key;
  e.key = code;
  return e;
}

}  // namespace

machine::Event pointer_event(machine::Event::Kind kind, int x, int y, int button) {
  machine::Event e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.button = button;
  return e;
}

// upper_bound places an event after those of the same time, so equal times come out in the order
// added.
void ScriptMachine::add(uint64_t at_us, const machine::Event& event) {
  auto later = std::upper_bound(events_.begin(), events_.end(), at_us,
                                [](uint64_t at, const auto& e) { return at < e.first; });
  events_.insert(later, {at_us, event});
}

void ScriptMachine::key_at(int code, uint64_t at_us) { add(at_us, key_event(code)); }

// Typed keys stay at least 1000 us apart: with now_ and last_typed_ both 5000 and ms 0, two calls
// give 6000 and 7000.
void ScriptMachine::type(int code, uint64_t ms) {
  uint64_t at = std::max(now_ + ms * 1000, last_typed_ + 1000);
  last_typed_ = at;
  add(at, key_event(code));
}

void ScriptMachine::type_keys(std::initializer_list<int> codes) {
  for (int code : codes) type(code);
}

void ScriptMachine::move(int x, int y, uint64_t ms) {
  add(now_ + ms * 1000, pointer_event(machine::Event::Kind::pointer_move, x, y));
}

void ScriptMachine::down(int button, int x, int y, uint64_t ms) {
  add(now_ + ms * 1000, pointer_event(machine::Event::Kind::button_down, x, y, button));
}

void ScriptMachine::up(int button, int x, int y, uint64_t ms) {
  add(now_ + ms * 1000, pointer_event(machine::Event::Kind::button_up, x, y, button));
}

void ScriptMachine::click(int button, int x, int y) {
  down(button, x, y);
  up(button, x, y);
}

void ScriptMachine::wait_until(uint64_t deadline_us) {
  ++waits;
  // A pending wake is used up here, and the clock stays where it is.
  if (woken_.exchange(false)) return;
  uint64_t next = deadline_us;
  if (!events_.empty()) next = std::min(next, events_.front().first);
  if (next == machine::forever) {
    if (idle_step_us == 0) {
      // With no deadline, no event and no idle step, time could never advance; the quit request
      // lets the caller's loop end.
      if (!machine::quit_requested()) machine::request_quit();
      return;
    }
    next = now_ + idle_step_us;
  }
  // A deadline already past must not turn the clock back.
  now_ = std::max(now_, next);
}

bool ScriptMachine::poll_event(machine::Event& event) {
  if (events_.empty() || events_.front().first > now_) return false;
  event = events_.front().second;
  events_.erase(events_.begin());
  return true;
}

bool ScriptMachine::keys_possible() {
  return keys_can_come || std::any_of(events_.begin(), events_.end(), [](const auto& e) {
           return e.second.kind == machine::Event::Kind::key;
         });
}

void ScriptMachine::present(const machine::FrameView& frame) {
  ++presents;
  last_pointer_visible = frame.pointer_visible;
  // Copied, so the picture does not depend on the frame's buffer after this call.
  last_picture.assign(frame.pixels, frame.pixels + machine::screen_width * machine::screen_height);
}

bool ScriptMachine::open_capture(machine::AudioSink* s, std::string& error) {
  ++opens;
  if (!capture_works) {
    error = "no capture device";
    return false;
  }
  sink = s;
  return true;
}

void ScriptMachine::close_capture() {
  ++closes;
  sink = nullptr;
}

InstalledMachine::InstalledMachine() {
  // The quit request is kept outside this machine and wait_until() can raise it, so it is cleared
  // here and again in the destructor.
  machine::clear_quit_request();
  machine::install(&m);
}

InstalledMachine::~InstalledMachine() {
  machine::install(nullptr);
  machine::clear_quit_request();
}

}  // namespace testing_support

// libFuzzer target for tormeld-sim's script parser: any bytes must parse or be
// refused without a fault; a refusal is one printable line, and every event
// parsed lies in its range and comes out of the queue once, in file order.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "machines/sim/script.h"
#include "machines/sim/script_queue.h"

namespace {

void check_message(const std::string& error) {
  if (error.empty() || error.size() > 400) std::abort();
  for (char c : error)
    if (c < ' ' || c > '~') std::abort();
}

void check_event(const sim::ScriptEvent& e) {
  using Kind = machine::Event::Kind;
  if (e.line < 1) std::abort();
  if (e.action == sim::ScriptEvent::Action::shot && e.file.empty()) std::abort();
  if (e.action != sim::ScriptEvent::Action::input) return;
  if (e.input.kind == Kind::key) {
    if (e.input.key <= 0 || e.input.key >= 512) std::abort();
    return;
  }
  if (e.input.x < 0 || e.input.x >= machine::screen_width || e.input.y < 0 ||
      e.input.y >= machine::screen_height)
    std::abort();
  if (e.input.kind != Kind::pointer_move && (e.input.button < 0 || e.input.button > 1)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<sim::ScriptEvent> events;
  std::string error;
  if (!sim::parse_script(in, "fuzz", events, error)) {
    check_message(error);
    return 0;
  }
  for (const sim::ScriptEvent& e : events) check_event(e);

  sim::ScriptQueue queue(events);
  std::vector<sim::ScriptEvent> due = queue.take_due(UINT64_MAX - 1, UINT64_MAX);
  if (due.size() != events.size() || queue.next_time_us() != machine::forever) std::abort();
  for (size_t i = 0; i < due.size(); ++i)
    if (due[i].line != events[i].line) std::abort();
  return 0;
}

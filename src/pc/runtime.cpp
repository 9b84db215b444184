/*
 * Wraps a program's main in its start-up and exit hooks and feeds it the machine's input. run_on
 * installs the machine, runs the program and uninstalls it again; exit_program leaves by an
 * exception that run_program catches, so the exit hooks still run. pump and halt share take_input,
 * which empties the event queue into the keyboard and mouse and then presents the screen if that
 * is due.
 */
#include "pc/runtime.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "machine/machine.h"
#include "pc/console.h"
#include "pc/devices.h"

namespace pc {

namespace {
std::vector<std::pair<RuntimeHook, RuntimeHook>>& hooks() {
  static std::vector<std::pair<RuntimeHook, RuntimeHook>> registered;
  return registered;
}
bool hooks_running = false;
bool quit_seen = false;
bool release_used_up[3] = {};  // the press answered a key wait
}  // namespace

void at_startup(RuntimeHook construct, RuntimeHook destroy) { hooks().emplace_back(construct, destroy); }

void run_startup_hooks() {
  if (hooks_running) return;
  for (auto& hook : hooks()) hook.first();
  hooks_running = true;
}

void run_exit_hooks() {
  if (!hooks_running) return;
  // Reverse order, so that what was constructed later is destroyed before what it may depend on.
  for (auto it = hooks().rbegin(); it != hooks().rend(); ++it) it->second();
  hooks_running = false;
}

int run_program(int (*program_main)()) {
  run_startup_hooks();
  int status = 0;
  try {
    status = program_main();
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  run_exit_hooks();
  return status;
}

int run_on(machine::Machine& m, int (*program_main)(), HoldText hold) {
  machine::install(&m);
  machine::install_signal_handlers();
  // A press left over from an earlier run must not swallow a release in this one.
  for (bool& used_up : release_used_up) used_up = false;
  int status = run_program(program_main);
  // getch needs the machine, so this wait comes before it is uninstalled.
  if (hold == HoldText::unanswered && console_text_unanswered() && !machine::quit_requested()) getch();
  std::fflush(stdout);
  m.close_capture();
  machine::install(nullptr);
  return status;
}

void exit_program(int status) { throw ProgramExit{status}; }

namespace {

// pump(); true when it took input or saw the quit request. as_presented tells
// whether the screen is now as last presented (presented, or found unchanged).
bool take_input(bool* as_presented = nullptr) {
  if (!machine::installed()) return false;
  machine::Machine& m = machine::current();
  machine::Event event;
  bool took = false;
  while (m.poll_event(event)) {
    took = true;
    const bool button = event.button >= 0 && event.button < 3;
    // A click that answers a key wait reaches the mouse driver only as movement. button_pressed is
    // called here because the changed kind no longer matches the check at the end of the loop.
    if (event.kind == machine::Event::Kind::button_down && button && click_answers_key_wait()) {
      release_used_up[event.button] = true;
      detail::button_pressed();
      event.kind = machine::Event::Kind::pointer_move;
    } else if (event.kind == machine::Event::Kind::button_up && button && release_used_up[event.button]) {
      // The matching release is turned into movement too, or the driver would see a release
      // without its press.
      release_used_up[event.button] = false;
      event.kind = machine::Event::Kind::pointer_move;
    }
    if (event.kind == machine::Event::Kind::key)
      detail::keyboard_push(event.key);
    else
      detail::mouse_event(event);
    if (event.kind == machine::Event::Kind::button_down) detail::button_pressed();
  }
  // Reported as input once only; otherwise halt would return at once on every later call and its
  // caller would spin.
  if (machine::quit_requested() && !quit_seen) {
    quit_seen = true;
    took = true;
    detail::mouse_release_all();
  }
  const bool same = detail::present_if_due();
  if (as_presented != nullptr) *as_presented = same;
  return took;
}

}  // namespace

uint64_t detail::pump_then_present() {
  bool same = false;
  take_input(&same);
  return same ? machine::forever : detail::next_present_due_us();
}

void pump() { take_input(); }

void halt() {
  if (!machine::installed()) return;
  // Input taken now may be what the caller waits for: it looks again first.
  bool same = false;
  if (take_input(&same)) return;
  // With the screen as presented there is no refresh to wake for, so only the machine ends the
  // wait.
  machine::current().wait_until(same ? machine::forever : detail::next_present_due_us());
  take_input();
}

}  // namespace pc

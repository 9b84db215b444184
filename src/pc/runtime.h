// The C run-time around the program's main: static objects constructed before
// it and destroyed after it, exit() with a status, halting until an interrupt.
#pragma once

namespace machine {
class Machine;
}

namespace pc {

// Registered by static initialisers; run by run_program in order (destructors
// in reverse).
using RuntimeHook = void (*)();
void at_startup(RuntimeHook construct, RuntimeHook destroy);
void run_startup_hooks();
void run_exit_hooks();

// Runs the program's main between the hooks; returns its exit status.
int run_program(int (*program_main)());

// Whether a message that no key answered stays on the screen after the
// program's main returns, until a key, a click or a quit request.
enum class HoldText { no, unanswered };

// The one start-up path of every app: installs the machine and the quit
// signals, runs the program's main, closes capture and uninstalls the machine.
// Returns the program's exit status.
int run_on(machine::Machine& machine, int (*program_main)(), HoldText hold = HoldText::no);

// Ends the program with a status (unwinds to run_program).
[[noreturn]] void exit_program(int status);
struct ProgramExit {
  int status;
};

// Waits for the next interrupt: a completed audio block, input or a quit
// request. Presents the screen first when a refresh is due. Returns at once
// when input came in since the caller last looked.
void halt();

// Drains the machine's input into the keyboard buffer and the mouse driver and
// presents the screen when a refresh is due. Every console and mouse call does it.
void pump();

}  // namespace pc

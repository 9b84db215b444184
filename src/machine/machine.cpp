/*
 * Keeps the installed machine as process-wide state and turns signals into quit requests. The
 * first request raises a counter and wakes the machine; a second runs the hooks and ends the
 * process. The hooks sit in a fixed array of atomic slots, so a signal handler needs no lock or
 * allocation.
 */
#include "machine/machine.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace machine {

namespace {
Machine* installed_machine = nullptr;
uint64_t install_calls = 0;
std::atomic<int> quit_requests{0};
std::atomic<void (*)()> emergency_exit_hooks[max_emergency_exit_hooks] = {};

void on_signal(int) { request_quit(); }
}  // namespace

void install(Machine* m) {
  installed_machine = m;
  ++install_calls;
}

uint64_t installation() { return install_calls; }

Machine& current() {
  if (installed_machine == nullptr) throw std::logic_error("no machine installed");
  return *installed_machine;
}

bool installed() { return installed_machine != nullptr; }

void request_quit() {
  // fetch_add answers the count before adding: 0 for the first request, 1 for the second.
  if (quit_requests.fetch_add(1) >= 1) {
    run_emergency_exit_hooks();
    // exit() would run atexit handlers and static destructors, which a signal handler must not.
    _exit(1);
  }
  if (installed_machine != nullptr) installed_machine->wake();
}

bool quit_requested() { return quit_requests.load() > 0; }

void clear_quit_request() { quit_requests.store(0); }

bool add_emergency_exit_hook(void (*hook)()) {
  for (auto& slot : emergency_exit_hooks) {
    // A failed exchange overwrites this variable with the slot's content, so it is set to null
    // afresh for each slot.
    void (*empty)() = nullptr;
    if (slot.compare_exchange_strong(empty, hook)) return true;
  }
  return false;
}

void remove_emergency_exit_hook(void (*hook)()) {
  for (int i = max_emergency_exit_hooks - 1; i >= 0; --i) {
    void (*expected)() = hook;
    if (emergency_exit_hooks[i].compare_exchange_strong(expected, nullptr)) return;
  }
}

void run_emergency_exit_hooks() {
  // Each hook is taken out before it is called, so a signal that interrupts this loop cannot run
  // it again.
  for (int i = max_emergency_exit_hooks - 1; i >= 0; --i)
    if (void (*hook)() = emergency_exit_hooks[i].exchange(nullptr)) hook();
}

void install_signal_handlers() {
  struct sigaction action = {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);  // the terminal was closed
  // A closed output pipe and a file at the size limit show as failed writes
  // (EPIPE, EFBIG), which their writers handle.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace machine

// tormeld: the analyser on this computer (an SDL2 window, its keyboard and
// mouse, and the audio server's default capture device and output monitor).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/program.h"
#include "machine/machine.h"
#include "machines/desktop/desktop_machine.h"
#include "pc/console.h"
#include "pc/programs.h"
#include "pc/runtime.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("tormeld 1.0");
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::puts("usage: tormeld (no options; the settings live in TORMELD.INI in the working directory)");
    return 0;
  }
  // Before SDL starts, so that SIGINT and SIGTERM stay ours.
  machine::install_signal_handlers();
  std::string error;
  std::unique_ptr<desktop::DesktopMachine> desktop_machine = desktop::DesktopMachine::create(error);
  if (desktop_machine == nullptr) {
    std::fprintf(stderr, "tormeld: cannot open a window: %s\n", error.c_str());
    return 1;
  }
  pc::set_program_dirs(pc::default_program_dirs());
  return pc::run_on(*desktop_machine, core::tormeld_main, pc::HoldText::unanswered);
}

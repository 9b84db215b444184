// tormeld in a browser tab: the page's canvas, keyboard, mouse and microphone;
// the settings file in the browser's storage, the pictures in the page's data.
#include <unistd.h>

#include <cstdio>

#include "core/program.h"
#include "machine/machine.h"
#include "machines/browser/browser_machine.h"
#include "machines/browser/page.h"
#include "pc/programs.h"
#include "pc/runtime.h"

namespace {
constexpr const char* settings_folder = "/home/tormeld";
constexpr const char* data_folder = "/data";
}  // namespace

int main() {
  browser::page::mount_settings(settings_folder);
  if (chdir(settings_folder) != 0) std::perror(settings_folder);
  int status = 0;
  {
    browser::BrowserMachine browser_machine;
    machine::install(&browser_machine);
    pc::set_program_dirs({data_folder});
    status = pc::run_program(core::tormeld_main);
    std::fflush(stdout);
    browser_machine.close_capture();
    machine::install(nullptr);
  }
  browser::page::store_settings();
  browser::page::program_ended(status);
  return status;
}

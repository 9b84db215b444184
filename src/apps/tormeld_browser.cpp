// tormeld in a browser tab: the page's canvas, keyboard, mouse and microphone;
// the settings file in the browser's storage, the pictures in the page's data.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/program.h"
#include "machines/browser/browser_machine.h"
#include "machines/browser/page.h"
#include "pc/present.h"
#include "pc/programs.h"
#include "pc/run_settings.h"
#include "pc/runtime.h"

namespace {
constexpr const char* settings_folder = "/home/tormeld";
constexpr const char* data_folder = "/data";

// The address's run settings onto this run, as tormeld-sim's command line
// gives them: laid over TORMELD.INI for this run, never written back.
void apply_url_settings(const browser::page::UrlSettings& settings, browser::BrowserMachine& machine) {
  std::vector<std::string> lines;
  auto add = [&lines](const char* key, int value) {
    if (value != 0) lines.push_back(std::string(key) + ": " + std::to_string(value));
  };
  add("Graph type", settings.mode);
  add("Scale", settings.sensitivity);
  add("Spectrum range", settings.range);
  pc::set_run_settings(std::move(lines));
  machine.set_hide_menu(settings.menu == browser::page::UrlSettings::Menu::hidden);
  machine.set_auto_sensitivity(settings.auto_sensitivity);
}
}  // namespace

int main() {
  browser::page::mount_settings(settings_folder);
  if (chdir(settings_folder) != 0) std::perror(settings_folder);
  pc::set_program_dirs({data_folder});
  int status = 0;
  {
    browser::BrowserMachine browser_machine;
    apply_url_settings(browser::page::url_settings(), browser_machine);
    status = pc::run_on(browser_machine, core::tormeld_main);
    // The screen as the program left it (the text page after the closing
    // picture, with what was printed) stays on the canvas.
    browser_machine.present(pc::current_view());
  }
  browser::page::store_settings();
  browser::page::program_ended(status);
  return status;
}

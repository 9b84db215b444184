// tormeld: the analyser on this computer (an SDL2 window, its keyboard and
// mouse, and the audio server's capture devices).
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/program.h"
#include "machine/machine.h"
#include "machines/capture/server_listing.h"
#include "machines/common/bars_out.h"
#include "machines/common/bars_out_machine.h"
#include "machines/common/program_folders.h"
#include "machines/common/quoted.h"
#include "machines/desktop/audio_devices.h"
#include "machines/desktop/desktop_machine.h"
#include "machines/desktop/desktop_options.h"
#include "machines/desktop/settings_folder.h"
#include "machines/serve/live_server.h"
#include "machines/serve/serve_machine.h"
#include "pc/console.h"
#include "pc/programs.h"
#include "pc/runtime.h"

namespace {

constexpr int bad_usage = 2;

// Ends at once: a thread is stuck inside SDL's audio, which must not be torn down.
[[noreturn]] void end_now(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

constexpr std::chrono::milliseconds server_deadline{1500};

// Native capture unless --audio sdl, or unless no server answers and --audio does not ask for it.
bool use_native(const desktop::DesktopOptions& options, capture::ServerListing& listing, bool& answered) {
  answered = options.audio != "sdl" && capture::list_server(listing, server_deadline);
  return options.audio == "native" || answered;
}

int list_devices(const desktop::DesktopOptions& options) {
  capture::ServerListing listing;
  bool answered = false;
  if (use_native(options, listing, answered) && answered) {
    std::fputs(capture::listing_text(listing).c_str(), stdout);
    return 0;
  }
  desktop::AudioDevices devices;
  std::string error;
  if (!desktop::query_audio_devices(devices, error)) {
    std::fprintf(stderr, "tormeld: cannot list audio devices: %s\n", common::printable(error).c_str());
    end_now(1);
  }
  std::fputs(desktop::device_list_text(devices).c_str(), stdout);
  return 0;
}

// Whether the sources named on the command line can be recorded natively (one line and false when not).
bool sources_offered(const desktop::CaptureChoice& choice, const capture::ServerListing* listing) {
  for (const auto& [option, text] : {std::pair{"--mic", choice.mic}, std::pair{"--aux", choice.aux}}) {
    capture::Source source;
    std::string error;
    if (text.empty()) continue;
    if (!capture::parse_source(text, source, error)) {
      std::fprintf(stderr, "tormeld: %s %s\n", option, error.c_str());
      return false;
    }
    if (const std::string unknown = listing ? capture::check_source(source, *listing) : "";
        !unknown.empty()) {
      std::fprintf(stderr, "tormeld: %s\n", unknown.c_str());
      return false;
    }
  }
  return true;
}

// SDL's capture knows devices, the defaults and no Aux; "default" and
// "monitor" become the defaults SDL knows.
bool sdl_choice(desktop::CaptureChoice& choice) {
  if (choice.mic == "default") choice.mic.clear();
  if (choice.aux == "default" || choice.aux == "monitor") choice.aux.clear();
  for (const std::string* text : {&choice.mic, &choice.aux})
    if (text->rfind("app:", 0) == 0 || *text == "monitor" || (text == &choice.mic && *text == "none")) {
      std::fprintf(stderr, "tormeld: '%s' needs the sound server's own client (not --audio sdl)\n",
                   common::printable(*text).c_str());
      return false;
    }
  return true;
}

// Whether the devices named on the command line are offered (one line and false when not).
bool devices_offered(const desktop::CaptureChoice& choice) {
  if (choice.mic.empty() && choice.aux.empty()) return true;
  desktop::AudioDevices devices;
  std::string error;
  if (!desktop::query_audio_devices(devices, error)) {
    std::fprintf(stderr, "tormeld: cannot check the audio devices: %s\n", common::printable(error).c_str());
    return false;
  }
  std::string unknown = desktop::check_choice(choice, devices);
  if (unknown.empty()) return true;
  std::fprintf(stderr, "tormeld: %s\n", unknown.c_str());
  return false;
}

// Moves into the folder that holds TORMELD.INI. The status to exit with when that fails, else 0.
int enter_settings_folder(const desktop::DesktopOptions& options) {
  std::string folder = options.dir, error;
  if (options.config_home) {
    folder = desktop::config_home_folder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), error);
    if (folder.empty() || !desktop::make_private_folder(folder, error)) {
      std::fprintf(stderr, "tormeld: %s\n", error.c_str());
      return 1;
    }
  }
  if (folder.empty() || chdir(folder.c_str()) == 0) return 0;
  std::fprintf(stderr, "tormeld: cannot enter the folder '%s': %s\n", common::printable(folder).c_str(),
               std::strerror(errno));
  return options.config_home ? 1 : bad_usage;
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the file size limit fails with EFBIG and is reported.
  std::signal(SIGXFSZ, SIG_IGN);
  desktop::DesktopOptions options;
  std::string error;
  std::vector<std::string> args(argv + 1, argv + argc);
  serve::ServeOptions serve_options;
  if (!serve::take_serve_options(args, serve_options, error) ||
      !desktop::parse_desktop_options(args, options, error)) {
    std::fprintf(stderr, "tormeld: %s\n", error.c_str());
    return bad_usage;
  }
  if (options.help) {
    std::fputs(serve::with_serve_usage(desktop::desktop_usage()).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("tormeld 1.0");
    return 0;
  }
  if (options.list_devices) return list_devices(options);
  capture::ServerListing listing;
  bool answered = false;
  options.capture.native = use_native(options, listing, answered);
  if (options.capture.native ? !sources_offered(options.capture, answered ? &listing : nullptr)
                             : !sdl_choice(options.capture) || !devices_offered(options.capture))
    end_now(bad_usage);
  if (int status = enter_settings_folder(options); status != 0) end_now(status);

  std::unique_ptr<common::BarsOut> bars;
  if (!options.bars.targets.empty() &&
      !(bars = common::BarsOut::open({options.bars, "tormeld", false}, error))) {
    std::fprintf(stderr, "tormeld: %s\n", error.c_str());
    return bad_usage;
  }
  // Before SDL starts, so that SIGINT and SIGTERM stay ours.
  machine::install_signal_handlers();
  // The audio threads allocate little: one heap for all threads, not one each.
  mallopt(M_ARENA_MAX, 1);
  desktop::DesktopMachine::Setup setup;
  setup.scale = options.scale;
  setup.fullscreen = options.fullscreen;
  setup.auto_sensitivity = options.auto_sensitivity;
  setup.capture = options.capture;
  bool invisible = false;
  std::unique_ptr<desktop::DesktopMachine> desktop_machine =
      desktop::DesktopMachine::create(setup, error, invisible);
  if (desktop_machine == nullptr) {
    std::fprintf(stderr, "tormeld: %s%s\n",
                 invisible ? "" : "cannot open a window: ", common::printable(error).c_str());
    return invisible ? bad_usage : 1;
  }
  std::unique_ptr<serve::LiveServer> server;
  if (serve_options.on && !(server = serve::start_live_server(serve_options, "tormeld", error))) {
    std::fprintf(stderr, "tormeld: %s\n", error.c_str());
    return bad_usage;
  }
  pc::set_program_dirs(common::program_folders());
  // The live page sees what the window shows, delay included.
  std::unique_ptr<serve::ServeMachine> served;
  if (server)
    served = std::make_unique<serve::ServeMachine>(*desktop_machine, *server, options.bars.bars,
                                                   options.bars.bars_max);
  common::BarsMachine late_machine(served ? static_cast<machine::Machine&>(*served) : *desktop_machine,
                                   bars.get(), options.bars.delay_ms);
  const int status = pc::run_on(late_machine, core::tormeld_main, pc::HoldText::unanswered);
  served.reset();
  server.reset();
  if (bars) bars->finish();
  if (desktop_machine->audio_stuck()) end_now(status);
  return status;
}

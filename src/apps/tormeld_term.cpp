// tormeld-term: the analyser in a terminal (half-block cells, the terminal's
// keys and mouse), on generated or file sound paced in real time, or on the
// sound server's capture.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/program.h"
#include "machine/machine.h"
#include "machines/common/bars_out.h"
#include "machines/common/bars_out_machine.h"
#include "machines/common/program_folders.h"
#include "machines/serve/live_server.h"
#include "machines/serve/serve_machine.h"
#include "machines/term/live_capture.h"
#include "machines/term/term_machine.h"
#include "machines/term/term_options.h"
#include "machines/term/term_sources.h"
#include "pc/console.h"
#include "pc/mousedrv.h"
#include "pc/programs.h"
#include "pc/runtime.h"

namespace {

// Also returned when the sound, the bar outputs or the server cannot be set up; 1 stands for a
// failed device list or terminal.
constexpr int bad_usage = 2;

// A crash gives the terminal back before the process dies of its signal.
void on_crash(int signal) {
  machine::run_emergency_exit_hooks();
  raise(signal);
}

void catch_crashes() {
  struct sigaction action = {};
  action.sa_handler = on_crash;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND puts the default action back before on_crash runs, so its raise() ends the
  // process; SA_NODEFER leaves the signal unblocked, so that happens at once inside the handler.
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(signal, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  term::TermOptions options;
  std::string error;
  std::vector<std::string> args(argv + 1, argv + argc);
  serve::ServeOptions serve_options;
  if (!serve::take_serve_options(args, serve_options, error) ||
      !term::parse_term_options(args, options, error)) {
    std::fprintf(stderr, "tormeld-term: %s\n", error.c_str());
    return bad_usage;
  }
  if (options.help) {
    std::fputs(serve::with_serve_usage(term::term_usage()).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("tormeld-term 1.0");
    return 0;
  }
  // Answered before the terminal test, so the list can go to a pipe or a file.
  if (options.list_devices) {
    std::string text;
    if (!term::live_device_list(text, error)) {
      std::fprintf(stderr, "tormeld-term: cannot list audio devices: %s\n", error.c_str());
      return 1;
    }
    std::fputs(text.c_str(), stdout);
    return 0;
  }
  for (const common::BarsTarget& target : options.bars.targets)
    if (target.kind == common::BarsTarget::Kind::standard_output) {
      std::fprintf(
          stderr,
          "tormeld-term: --bars-out -: standard output is the terminal's picture; name a file or FIFO\n");
      return bad_usage;
    }
  if (!isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "tormeld-term: standard output is not a terminal\n");
    return bad_usage;
  }
  term::TermSound sound;
  if (!term::make_term_sound(options.mic, options.mic_given, options.aux, sound, error)) {
    std::fprintf(stderr, "tormeld-term: %s\n", error.c_str());
    return bad_usage;
  }
  term::TermMachine::Setup setup;
  setup.mic = std::move(sound.mic);
  setup.aux = std::move(sound.aux);
  setup.live = std::move(sound.live);
  // Detection runs only when no colour depth was given.
  setup.depth = options.colours_given ? options.colours : term::detect_colour_depth();
  setup.mouse = options.mouse;
  setup.auto_sensitivity = options.auto_sensitivity;
  // Whole microseconds per picture, rounded down: 30 a second gives 33333. fps must be above zero
  // here.
  setup.refresh_us = 1'000'000 / static_cast<uint64_t>(options.fps);

  std::unique_ptr<common::BarsOut> bars;
  // Bars and server are opened before the terminal machine is created, so their errors print as
  // plain lines.
  if (!options.bars.targets.empty() &&
      !(bars = common::BarsOut::open({options.bars, "tormeld-term", false}, error))) {
    std::fprintf(stderr, "tormeld-term: %s\n", error.c_str());
    return bad_usage;
  }

  std::unique_ptr<serve::LiveServer> server;
  if (serve_options.on && !(server = serve::start_live_server(serve_options, "tormeld-term", error))) {
    std::fprintf(stderr, "tormeld-term: %s\n", error.c_str());
    return bad_usage;
  }
  // Both sets of handlers are in place before create(), so a signal during or after its terminal
  // setup is already caught.
  machine::install_signal_handlers();
  catch_crashes();
  std::unique_ptr<term::TermMachine> m = term::TermMachine::create(std::move(setup), error);
  if (m == nullptr) {
    std::fprintf(stderr, "tormeld-term: %s\n", error.c_str());
    return 1;
  }
  // Text goes to the picture's text page only; kept to show after the run if it failed.
  std::string printed;
  pc::set_console_sink([&printed](std::string_view text) {
    // The size is tested before the append, so the piece that crosses 65536 bytes is kept whole
    // and later ones are dropped.
    if (printed.size() < 65536) printed.append(text);
  });
  // The program finds a mouse only if the options allow it and the terminal machine reports one.
  pc::mousedrv::set_installed(options.mouse && m->mouse_reported());
  pc::set_program_dirs(common::program_folders());
  // The live page, the bar outputs and the delay for speakers that lag sit in front of the terminal.
  std::unique_ptr<serve::ServeMachine> served;
  if (server)
    served = std::make_unique<serve::ServeMachine>(*m, *server, options.bars.bars, options.bars.bars_max);
  machine::Machine& shown = served ? static_cast<machine::Machine&>(*served) : *m;
  // Calls reach late first, then served, then the terminal. late is built in any case but is
  // bypassed when there are neither bars nor a delay.
  common::BarsMachine late(shown, bars.get(), options.bars.delay_ms);
  const bool wrapped = bars != nullptr || options.bars.delay_ms > 0;
  const int status = pc::run_on(wrapped ? static_cast<machine::Machine&>(late) : shown, core::tormeld_main,
                                pc::HoldText::unanswered);
  // served refers to the server and goes first. restore() comes before the kept text is printed,
  // which would otherwise land in the picture.
  served.reset();
  server.reset();
  m->restore();
  if (bars) bars->finish();
  if (status != 0 && !printed.empty()) {
    std::fputs(printed.c_str(), stderr);
    if (printed.back() != '\n') std::fputc('\n', stderr);
  }
  return status;
}

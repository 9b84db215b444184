/*
 * Makes the machines the contract suite runs over and, where possible, reads back what they show
 * as 32-bit pixels. A failed make() returns null with an error, and picture() returns false with a
 * reason, both of which the suite turns into skipped tests. The build defines decide whether the
 * simulated, desktop and terminal machines are compiled in. The terminal machine's make() and
 * picture() share one output file, so picture() shows the machine made last.
 */
#include "contract/machines.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "contract/planted_machine.h"
#include "machines/common/render_frame.h"
#include "support/script_machine.h"
#if TORMELD_CONTRACT_SIM
#include "machines/sim/sim_machine.h"
#endif
#if TORMELD_CONTRACT_DESKTOP
#include "machines/desktop/desktop_machine.h"
#endif
#if TORMELD_CONTRACT_TERM
#include "machines/term/term_machine.h"
#include "support/cell_terminal.h"
#endif

namespace contract {

#if TORMELD_CONTRACT_SIM
std::unique_ptr<machine::Machine> SimMachine::make(const Setup& setup, std::string&) {
  sim::SimSetup sim_setup;
  if (setup.key_at_1ms != 0) {
    sim::ScriptEvent key;
    key.when = sim::ScriptEvent::When::time;
    // The time is in microseconds, so 1'000 is the promised 1 ms.
    key.at = 1'000;
    key.input.kind = machine::Event::Kind::key;
    key.input.key = setup.key_at_1ms;
    sim_setup.script.push_back(key);
  }
  return std::make_unique<sim::SimMachine>(std::move(sim_setup));
}

bool SimMachine::picture(machine::Machine&, const machine::FrameView&, std::vector<uint32_t>&,
                         std::string& why) {
  why = "headless: it shows nothing (its shots are the sim tests')";
  return false;
}
#endif

std::unique_ptr<machine::Machine> ScriptMachine::make(const Setup& setup, std::string&) {
  auto m = std::make_unique<testing_support::ScriptMachine>();
  if (setup.key_at_1ms != 0) m->key_at(setup.key_at_1ms, 1'000);
  return m;
}

// It keeps the indices of the last present; shown in that present's colours.
bool ScriptMachine::picture(machine::Machine& m, const machine::FrameView& last, std::vector<uint32_t>& rgb,
                            std::string&) {
  // The cast is unchecked: m must come from this struct's own make(), and the same holds for the
  // double below.
  auto& script = static_cast<testing_support::ScriptMachine&>(m);
  // Before the first present there are no indices to look up, so the picture is all zeros.
  if (script.last_picture.empty()) {
    rgb.assign(static_cast<std::size_t>(machine::screen_width) * machine::screen_height, 0);
    return true;
  }
  // The colours and pointer position come from the caller's last frame, but the pixels and pointer
  // visibility from the machine's own record, so a present that missed changed rows shows in the
  // result.
  machine::FrameView view = last;
  view.pixels = script.last_picture.data();
  view.pointer_visible = script.last_pointer_visible;
  rgb.resize(script.last_picture.size());
  common::render_frame(view, rgb.data());
  return true;
}

std::unique_ptr<machine::Machine> DoubleMachine::make(const Setup&, std::string&) {
  return std::make_unique<PlantedMachine>(Fault::none);
}

bool DoubleMachine::picture(machine::Machine& m, const machine::FrameView&, std::vector<uint32_t>& rgb,
                            std::string&) {
  rgb = static_cast<PlantedMachine&>(m).picture();
  return true;
}

#if TORMELD_CONTRACT_DESKTOP
std::unique_ptr<machine::Machine> DesktopMachine::make(const Setup&, std::string& error) {
  // Set before create(), because SDL reads the driver names when it starts video and audio. The
  // final 1 replaces a value already in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // A terminal on standard input would be a key source.
  int null = open("/dev/null", O_RDONLY);
  if (null >= 0) {
    // This replaces standard input for the whole process, and it stays replaced for the tests that
    // follow.
    dup2(null, STDIN_FILENO);
    close(null);
  }
  return desktop::DesktopMachine::create(error);
}

bool DesktopMachine::picture(machine::Machine&, const machine::FrameView&, std::vector<uint32_t>&,
                             std::string& why) {
  why = "SDL's offscreen window keeps its picture where the suite cannot read it";
  return false;
}
#endif

#if TORMELD_CONTRACT_TERM
namespace {
int term_output = -1;  // an unlinked file the terminal machine writes to
}

std::unique_ptr<machine::Machine> TermMachine::make(const Setup&, std::string& error) {
  // Closing the previous machine's file frees it, and the new file starts empty, so no earlier
  // output can reach this machine's picture.
  if (term_output >= 0) close(term_output);
  // A writable array, because mkstemp() puts the chosen name in place of the X's.
  char path[] = "/tmp/tormeld-contract-term-XXXXXX";
  term_output = mkstemp(path);
  if (term_output < 0) {
    error = "no temporary file";
    return nullptr;
  }
  // The open descriptor keeps the file readable without its name, and the system removes the data
  // once it is closed, even if the test crashes.
  unlink(path);
  term::TermMachine::Setup setup;
  // No input descriptor means no key source, which the suite's rule on keys depends on.
  setup.input_fd = -1;
  setup.output_fd = term_output;
  setup.columns = 640;
  setup.rows = 240;
  return term::TermMachine::create(std::move(setup), error);
}

bool TermMachine::picture(machine::Machine&, const machine::FrameView&, std::vector<uint32_t>& rgb,
                          std::string& why) {
  // Must have the same size as the setup in make(), or cursor positions in the output would land
  // in other cells.
  testing_support::CellTerminal terminal(640, 240);
  std::string bytes;
  char buffer[65536];
  // Reads from the very start on each call, since what a terminal shows depends on all the output
  // before. pread() takes its own offset and leaves the file position, where the machine writes
  // next, unmoved.
  for (off_t at = 0;;) {
    ssize_t n = pread(term_output, buffer, sizeof buffer, at);
    if (n < 0) {
      why = "cannot read the output back";
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  terminal.feed(bytes);
  rgb.resize(static_cast<std::size_t>(machine::screen_width) * machine::screen_height);
  // Each cell holds two pixels, one above the other: y 5 is the lower half of cell row 2, y 4 its
  // upper half.
  for (int y = 0; y < machine::screen_height; ++y)
    for (int x = 0; x < machine::screen_width; ++x)
      rgb[static_cast<std::size_t>(y) * machine::screen_width + x] = terminal.pixel(x, y / 2, (y & 1) != 0);
  return true;
}
#endif

}  // namespace contract

/*
 * Runs the program against a simulated clock and looped demo music, so that frames never wait for
 * real time. Waiting delivers whatever the open sink still needs for its block and sets the clock
 * from the total samples delivered. Constructing the running program prepares a scratch directory,
 * installs the machine and then starts the core; destruction undoes this.
 */
#include "frame_machine.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "core/program.h"
#include "machines/sources/demo_signal.h"
#include "pc/graphics.h"
#include "pc/mousedrv.h"
#include "pc/runtime.h"
#include "pc/soundkit.h"

namespace bench {

FrameMachine::FrameMachine() : music_(sources::render_demo_loop()) {}

void FrameMachine::wait_until(uint64_t deadline_us) {
  std::size_t needed = sink_ != nullptr ? sink_->samples_to_block_end() : 0;
  if (needed == 0) {
    // With no samples due, time jumps ahead to the deadline but never back; an endless wait leaves
    // the clock alone.
    if (deadline_us != machine::forever) now_us_ = std::max(now_us_, deadline_us);
    return;
  }
  if (aux_.size() < 2 * needed) aux_.assign(2 * needed, 0);
  while (needed > 0) {
    // Each piece stops at the end of the music, so a block that crosses it is delivered in parts
    // and continues from the start.
    std::size_t n = std::min(needed, music_.size() - position_);
    sink_->deliver(music_.data() + position_, aux_.data(), n);
    position_ = (position_ + n) % music_.size();
    samples_delivered_ += n;
    needed -= n;
  }
  // Rounds up to whole microseconds, so the clock is not earlier than the end of the last sample
  // delivered.
  now_us_ = (samples_delivered_ * 1000000 + sources::sample_rate - 1) / sources::sample_rate;
}

bool FrameMachine::open_capture(machine::AudioSink* sink, std::string&) {
  sink_ = sink;
  return true;
}

namespace {

void write_settings(const std::filesystem::path& file, int mode) {
  std::ofstream out(file);
  out << "Graph type: " << mode << "\nScale: 1\nAuxvol: 100\nMicvol: 100\nWindow: 1\nBarcolor: 0\n"
      << "Peekcolor: 9\nGridcolor: 1\nLabel color: 9\nDisco lights ON/OFF: 0\nFlash type: 0\n"
      << "Grid depth: 10\nGrid type: 1\nSpectrum range: 1\n";
}

}  // namespace

RunningProgram::RunningProgram(int mode) : previous_dir_(std::filesystem::current_path()) {
  dir_ = std::filesystem::temp_directory_path() /
         ("tormeld-bench-" + std::to_string(getpid()) + "-" + std::to_string(mode));
  std::filesystem::create_directories(dir_);
  write_settings(dir_ / "TORMELD.INI", mode);
  std::filesystem::current_path(dir_);
  machine::clear_quit_request();
  machine::install(&machine_);
  pc::mousedrv::set_installed(true);
  pc::run_startup_hooks();
  if (!core::startup()) throw std::runtime_error("the program did not start on the bench machine");
}

RunningProgram::~RunningProgram() {
  // Capture and graphics close while the machine is still installed; it is uninstalled before the
  // machine_ member is destroyed.
  ClosePCMBuffering();
  closegraph();
  pc::run_exit_hooks();
  machine::install(nullptr);
  // Leaves the scratch directory before deleting it.
  std::filesystem::current_path(previous_dir_);
  std::filesystem::remove_all(dir_);
}

}  // namespace bench

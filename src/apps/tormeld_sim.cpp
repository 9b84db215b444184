// tormeld-sim: the program on a simulated PC (virtual clock, audio from files
// or generators, scripted input, PNG shots, a JSON Lines trace).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/program.h"
#include "machines/common/live_view.h"
#include "machines/sim/options.h"
#include "machines/sim/run_setup.h"
#include "machines/sim/sim_machine.h"
#include "pc/graphics.h"
#include "pc/memory.h"
#include "pc/mousedrv.h"
#include "pc/pclog.h"
#include "pc/programs.h"
#include "pc/runtime.h"
#include "pc/soundkit.h"

namespace {

constexpr int usage_status = 2;

int usage_error(const std::string& message) {
  std::fprintf(stderr, "tormeld-sim: %s\n", message.c_str());
  return usage_status;
}

// A text output: a file, or standard output shared line by line with the
// program's console.
class Output {
 public:
  bool open(const std::filesystem::path& path, std::string& error) {
    if (path.empty()) return true;
    if (path == "-") {
      file_ = stdout;
      return true;
    }
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) error = "cannot write '" + path.string() + "': " + std::strerror(errno);
    owned_ = file_ != nullptr;
    name_ = path.string();
    return file_ != nullptr;
  }
  bool active() const { return file_ != nullptr; }
  void line(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), file_);
    if (text.empty() || text.back() != '\n') std::fputc('\n', file_);
    if (!owned_) std::fflush(file_);
  }
  // False with a reason when something could not be written.
  bool close(std::string& error) {
    if (file_ == nullptr) return true;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    if (owned_ && std::fclose(file_) != 0) ok = false;
    file_ = nullptr;
    if (!ok) error = "could not write all of '" + (owned_ ? name_ : std::string("standard output")) + "'";
    return ok;
  }

 private:
  std::FILE* file_ = nullptr;
  bool owned_ = false;
  std::string name_;
};

void configure_pc(const sim::Options& options) {
  switch (options.kit_failure) {
    case sim::KitFailure::none:
      break;
    case sim::KitFailure::open:
      pc::kit::inject_fault(pc::kit::Fault::open);
      break;
    case sim::KitFailure::rate:
      pc::kit::inject_fault(pc::kit::Fault::rate);
      break;
    case sim::KitFailure::record:
      pc::kit::inject_fault(pc::kit::Fault::record);
      break;
    case sim::KitFailure::queue:
      pc::kit::inject_fault(pc::kit::Fault::queue, options.kit_fail_queue);
      break;
  }
  pc::mousedrv::set_installed(!options.no_mouse);
  pc::kit::set_mixer_driver(!options.no_mixer);
  if (options.alloc_fail > 0) pc::fail_allocation(options.alloc_fail);
  if (options.graphics_fail) pc::fail_next_initgraph(grNotDetected);
  pc::set_program_dirs(pc::default_program_dirs());
}

}  // namespace

int main(int argc, char** argv) {
  sim::Options options;
  std::string error;
  if (!sim::parse_options(std::vector<std::string>(argv + 1, argv + argc), options, error))
    return usage_error(error);
  if (options.help) {
    std::fputs(sim::usage_text().c_str(), stdout);
    return 0;
  }
#ifndef TORMELD_SIM_WINDOW
  if (options.window) return usage_error("--window is not available in this build");
#endif
  sim::PreparedRun run;
  if (!sim::prepare_run(options, std::filesystem::current_path(), run, error)) return usage_error(error);

  std::unique_ptr<common::LiveView> view;
#ifdef TORMELD_SIM_WINDOW
  if (options.window) {
    view = common::open_window_view(error);
    if (!view) return usage_error("--window: cannot open a window: " + error);
  }
#endif

  Output trace, pclog;
  if (!trace.open(run.trace, error) || !pclog.open(run.pclog, error)) return usage_error(error);
  if (trace.active()) run.setup.trace = [&trace](const std::string& line) { trace.line(line); };
  if (pclog.active()) pc::set_log_sink([&pclog](std::string_view line) { pclog.line(line); });
  run.setup.view = view.get();
  run.setup.report_error = [](const std::string& message) {
    std::fprintf(stderr, "tormeld-sim: %s\n", message.c_str());
  };

  configure_pc(options);
  if (!run.working_dir.empty() && chdir(run.working_dir.c_str()) != 0)
    return usage_error("--dir '" + options.dir + "': " + std::strerror(errno));

  sim::SimMachine sim_machine(std::move(run.setup));
  int status = pc::run_on(sim_machine, core::tormeld_main);
  sim_machine.finish();
  pc::set_log_sink(nullptr);

  bool written = sim_machine.outputs_ok();
  for (Output* out : {&trace, &pclog}) {
    if (!out->close(error)) {
      std::fprintf(stderr, "tormeld-sim: %s\n", error.c_str());
      written = false;
    }
  }
  if (!written && status == 0) status = 1;
  return status;
}

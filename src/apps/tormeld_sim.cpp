// tormeld-sim: the program on a simulated PC (virtual clock, audio from files
// or generators, scripted input, PNG shots, a JSON Lines trace).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/program.h"
#include "machines/common/bars_out.h"
#include "machines/common/bars_out_machine.h"
#include "machines/common/live_view.h"
#include "machines/common/program_folders.h"
#include "machines/serve/live_server.h"
#include "machines/serve/serve_machine.h"
#include "machines/sim/file_clash.h"
#include "machines/sim/options.h"
#include "machines/sim/run_setup.h"
#include "machines/sim/sim_machine.h"
#include "machines/sim/video_each.h"
#include "pc/graphics.h"
#include "pc/memory.h"
#include "pc/mousedrv.h"
#include "pc/pclog.h"
#include "pc/programs.h"
#include "pc/run_settings.h"
#include "pc/runtime.h"
#include "pc/soundkit.h"

#ifdef TORMELD_SIM_WINDOW
#include <SDL.h>
#endif
#ifdef TORMELD_SIM_VIDEO
#include "machines/sim/video_module.h"
#endif

namespace {

constexpr int usage_status = 2;

// Returns the status so that main can end in one statement; 2 marks a run refused during setup,
// while a run whose outputs failed ends with 1.
int usage_error(const std::string& message) {
  std::fprintf(stderr, "tormeld-sim: %s\n", message.c_str());
  return usage_status;
}

// A text output: a file, or standard output shared line by line with the
// program's console. Opened in two steps so that a usage error found while
// opening one output leaves every other output as it was: open() creates or
// opens without truncating, start() then empties it, discard() undoes open().
class Output {
 public:
  // An empty path succeeds without a file, which leaves active() false. On failure everything
  // opened or created here has been undone.
  bool open(const std::filesystem::path& path, std::string& error) {
    if (path.empty()) return true;
    if (path == "-") {
      file_ = stdout;
      return true;
    }
    name_ = path.string();
    // O_EXCL tells a file created here from a name that was already there, so discard() removes
    // only the former. The second open has no O_TRUNC, which keeps the old contents until start().
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created_ = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);  // a link
    if (fd >= 0) file_ = ::fdopen(fd, "w");
    if (file_ == nullptr) {
      error = "cannot write '" + name_ + "': " + std::strerror(errno);
      if (fd >= 0) ::close(fd);
      discard();
      return false;
    }
    owned_ = true;
    return true;
  }
  // Standard output, pipes and devices are left alone; only a regular file opened by name is
  // emptied.
  void start() {
    struct stat info = {};
    if (owned_ && ::fstat(::fileno(file_), &info) == 0 && S_ISREG(info.st_mode))
      (void)::ftruncate(::fileno(file_), 0);
  }
  // Harmless on an output that was never opened, so main can discard both without knowing which
  // one failed. Standard output is not owned and stays open.
  void discard() {
    if (owned_) std::fclose(file_);
    if (created_) ::unlink(name_.c_str());
    file_ = nullptr;
    owned_ = created_ = false;
  }
  bool active() const { return file_ != nullptr; }
  // Needs an active output. Clearing errno first ties the reason to this line, since the stream's
  // error mark stays set after an earlier failure.
  void line(std::string_view text) {
    errno = 0;
    std::fwrite(text.data(), 1, text.size(), file_);
    if (text.empty() || text.back() != '\n') std::fputc('\n', file_);
    // Standard output is flushed after every line to keep its order with the console's text; an
    // owned file stays buffered, so its write errors may show up only at a later line or in
    // close().
    if (!owned_) std::fflush(file_);
    if (std::ferror(file_) && failure_ == 0) failure_ = errno;
    // Nobody reads any more (a closed pipe): the run ends as after a quit request.
    if (std::ferror(file_) && errno == EPIPE && !machine::quit_requested()) machine::request_quit();
  }
  // False with a reason when something could not be written.
  bool close(std::string& error) {
    if (file_ == nullptr) return true;
    errno = 0;
    // ferror() also catches a write that failed lines ago, and failure_ then still holds the first
    // reason. owned_ is kept past fclose() because the message needs it to choose the name.
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    if (!ok && failure_ == 0) failure_ = errno;
    errno = 0;
    if (owned_ && std::fclose(file_) != 0) {
      ok = false;
      if (failure_ == 0) failure_ = errno;
    }
    file_ = nullptr;
    if (!ok) {
      error = "could not write all of '" + (owned_ ? name_ : std::string("standard output")) + "'";
      if (failure_ != 0) error += std::string(": ") + std::strerror(failure_);
    }
    return ok;
  }

 private:
  std::FILE* file_ = nullptr;
  bool owned_ = false;
  bool created_ = false;
  std::string name_;
  int failure_ = 0;  // errno of the first failed write
};

#ifdef TORMELD_SIM_WINDOW
// A variable that is set but empty counts as not set.
bool display_named() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return true;
  return false;
}

// SDL falls back to its invisible drivers when there is no display; a window
// there only counts when the user asked for that driver by name.
bool on_a_display() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return true;
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  return requested != nullptr && std::strcmp(requested, driver) == 0;
}
#endif

// Runs before pc::run_on so that the program meets the faults, drivers and settings from its first
// step.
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
  pc::set_program_dirs(common::program_folders());
  pc::set_run_settings(sim::settings_lines(options.run));
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the file size limit fails with EFBIG and is reported.
  std::signal(SIGXFSZ, SIG_IGN);
  sim::Options options;
  std::string error;
  std::vector<std::string> args(argv + 1, argv + argc);
  serve::ServeOptions serve_options;
  if (!serve::take_serve_options(args, serve_options, error)) return usage_error(error);
  if (!sim::parse_options(args, options, error)) return usage_error(error);
  if (options.help) {
    std::fputs(serve::with_serve_usage(sim::usage_text()).c_str(), stdout);
    return 0;
  }
  if (!options.video_each.empty()) {
#ifdef TORMELD_SIM_VIDEO
    if (!sim::check_video_each(options, error)) return usage_error(error);
    return sim::run_video_each(options);
#else
    return usage_error("--video is not available in this build");
#endif
  }
#ifndef TORMELD_SIM_WINDOW
  if (options.window) return usage_error("--window is not available in this build");
#endif
  sim::PreparedRun run;
  // The current folder is handed over before the chdir below, so relative names are taken from
  // where the command was started.
  if (!sim::prepare_run(options, std::filesystem::current_path(), run, error)) return usage_error(error);
#ifdef TORMELD_SIM_VIDEO
  // Loaded only for a video: other runs load no FFmpeg library.
  const sim::VideoModule* video = nullptr;
  // The empty function is only a placeholder, as a unique_ptr with a function pointer needs a
  // deleter; the assignment below brings the module's own destroy along with the job.
  std::unique_ptr<sim::VideoJob, void (*)(sim::VideoJob*)> video_job(nullptr, [](sim::VideoJob*) {});
  if (!options.video.file.empty() || options.video.any_setting) {
    video = sim::load_video_module(TORMELD_SIM_VIDEO_DIR, error);
    if (video == nullptr) return usage_error(error);
    video_job = {video->prepare(options, std::filesystem::current_path(), run, error), video->destroy};
    if (!video_job) return usage_error(error);
  }
#else
  if (!options.video.file.empty() || options.video.any_setting)
    return usage_error("--video is not available in this build");
#endif

  std::unique_ptr<common::LiveView> view;
#ifdef TORMELD_SIM_WINDOW
  if (options.window) {
    constexpr const char* no_display =
        "--window: no display to show the window on (DISPLAY or WAYLAND_DISPLAY)";
    // Asked twice: the first test avoids opening anything without a named display, the second
    // finds out whether SDL settled for an invisible driver.
    if (!display_named()) return usage_error(no_display);
    view = common::open_window_view(error);
    if (!view) return usage_error("--window: cannot open a window: " + error);
    if (!on_a_display()) return usage_error(no_display);
  }
#endif

  // Outputs are absolute paths: the working directory can change first.
  common::BarsOut::Setup bars_setup{options.bars, "tormeld-sim", !run.setup.paced};
  // Relative bar files are fixed to the starting folder here, since after the chdir they would
  // land in the run's folder.
  for (common::BarsTarget& t : bars_setup.options.targets)
    if (t.kind == common::BarsTarget::Kind::path)
      t.path = sim::absolute_from(std::filesystem::current_path(), t.path);
  if (!run.working_dir.empty() && chdir(run.working_dir.c_str()) != 0)
    return usage_error("--dir '" + options.dir + "': " + std::strerror(errno));
#ifdef TORMELD_SIM_VIDEO
  if (video_job) {
    if (!video->open(video_job.get(), error)) return usage_error(error);
    // The recorder has to be in run.setup before the setup is moved into the SimMachine.
    run.setup.recorder = video->recorder(video_job.get());
  }
#endif
  Output trace, pclog;
  // If the trace fails, the || skips the program log, and discarding both still works.
  if (!trace.open(run.trace, error) || !pclog.open(run.pclog, error)) {
    trace.discard();
    pclog.discard();
#ifdef TORMELD_SIM_VIDEO
    if (video_job) video->abandon(video_job.get());
#endif
    return usage_error(error);
  }
  std::unique_ptr<common::BarsOut> bars;
  if (!bars_setup.options.targets.empty() && !(bars = common::BarsOut::open(bars_setup, error))) {
    trace.discard();
    pclog.discard();
#ifdef TORMELD_SIM_VIDEO
    if (video_job) video->abandon(video_job.get());
#endif
    return usage_error(error);
  }
  trace.start();
  pclog.start();
  // The lambdas hold references to trace and pclog, which therefore have to outlive the run. An
  // inactive output gets no callback at all, as line() needs a file.
  if (trace.active()) run.setup.trace = [&trace](const std::string& line) { trace.line(line); };
  if (pclog.active()) pc::set_log_sink([&pclog](std::string_view line) { pclog.line(line); });
  // Only borrowed: view is declared before sim_machine and so is destroyed after it. Null without
  // --window.
  run.setup.view = view.get();
  run.setup.report_error = [](const std::string& message) {
    std::fprintf(stderr, "tormeld-sim: %s\n", message.c_str());
  };

  configure_pc(options);

  std::unique_ptr<serve::LiveServer> server;
  if (serve_options.on && !(server = serve::start_live_server(serve_options, "tormeld-sim", error))) {
    trace.discard();
    pclog.discard();
    return usage_error(error);
  }

  sim::SimMachine sim_machine(std::move(run.setup));
  common::BarsMachine bars_machine(sim_machine, bars.get(), 0);
  // The wrappers stack outwards: sim_machine, then bars_machine if there are bars, then served if
  // there is a server. Without bars, bars_machine exists but is bypassed.
  machine::Machine& shown = bars ? static_cast<machine::Machine&>(bars_machine) : sim_machine;
  std::unique_ptr<serve::ServeMachine> served;
  if (server)
    served = std::make_unique<serve::ServeMachine>(shown, *server, options.bars.bars, options.bars.bars_max);
  int status = pc::run_on(served ? static_cast<machine::Machine&>(*served) : shown, core::tormeld_main);
  // served refers to the server, so it goes first. finish() comes after the run but before
  // outputs_ok() and the closing of the trace, whose callback the machine still holds.
  served.reset();
  server.reset();
  sim_machine.finish();
  if (bars) bars->finish();
  // The sink refers to pclog and is taken away before that output is closed.
  pc::set_log_sink(nullptr);

  bool written = sim_machine.outputs_ok();
#ifdef TORMELD_SIM_VIDEO
  if (video_job && !video->finish(video_job.get(), error)) {
    std::fprintf(stderr, "tormeld-sim: %s\n", error.c_str());
    written = false;
  }
#endif
  for (Output* out : {&trace, &pclog}) {
    if (!out->close(error)) {
      std::fprintf(stderr, "tormeld-sim: %s\n", error.c_str());
      written = false;
    }
  }
  // A failing program keeps its own status: 3 stays 3, while 0 with an unwritten output becomes 1.
  if (!written && status == 0) status = 1;
  return status;
}

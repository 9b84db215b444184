/*
 * Turns parsed options into a PreparedRun: opened sound sources, a loaded script, resolved output
 * paths and the run's switches. Relative names given for the script, shots, trace, log and working
 * folder are resolved against start_dir, and output places are checked before the run starts. The
 * clash check comes after the paths are stored, because it reads them back from the PreparedRun.
 * The first failure stops the work with a reason in error and leaves the PreparedRun partly
 * filled.
 */
#include "machines/sim/run_setup.h"

#include <fstream>

#include "machines/sim/file_clash.h"
#include "machines/sources/sound_file.h"

namespace sim {

namespace fs = std::filesystem;

namespace {

// An output file can be created: its folder exists and it is not a folder itself.
bool writable_place(const fs::path& path, const std::string& what, std::string& error) {
  // The error_code overloads return false instead of throwing, so a parent that cannot be examined
  // is reported as missing. A bare file name has an empty parent and skips that check.
  std::error_code ec;
  fs::path parent = path.parent_path();
  if (!parent.empty() && !fs::is_directory(parent, ec)) {
    error = what + " '" + path.string() + "': folder '" + parent.string() + "' does not exist";
    return false;
  }
  if (fs::is_directory(path, ec)) {
    error = what + " '" + path.string() + "' is a folder";
    return false;
  }
  return true;
}

// An empty name leaves out untouched and succeeds, meaning no such output. "-" is passed on
// without a folder check, since it stands for standard output.
bool output_path(const std::string& file, const char* what, fs::path& out, std::string& error) {
  if (file.empty()) return true;
  if (file == "-") {
    out = "-";
    return true;
  }
  out = fs::path(file);
  return writable_place(out, what, error);
}

bool load_script(const std::string& file, const fs::path& start_dir, SimSetup& setup, std::string& error) {
  fs::path path = absolute_from(start_dir, file);
  std::error_code ec;
  std::ifstream in(path);
  // On Linux a folder can be opened for reading, so the stream's state alone would not catch one.
  if (fs::is_directory(path, ec) || !in) {
    error = "cannot read script '" + file + "'";
    return false;
  }
  if (!parse_script(in, file, setup.script, error)) return false;
  for (ScriptEvent& e : setup.script) {
    if (e.action != ScriptEvent::Action::shot) continue;
    fs::path shot = absolute_from(start_dir, e.file);
    if (!writable_place(shot, file + ":" + std::to_string(e.line) + ": shot", error)) return false;
    e.file = shot.string();
  }
  return true;
}

// Every file the run reads or writes, for the check that no output is the same
// file as an input or another output.
std::vector<RunFile> run_files(const Options& options, const fs::path& start_dir, const PreparedRun& run) {
  // Shots, script events, trace, log and working folder are taken from run, so these must be
  // filled in before the call. Generator names and "-" are left out because they name no file.
  std::vector<RunFile> files;
  for (const auto& [role, text] : {std::pair{"--mic", &options.mic}, std::pair{"--aux", &options.aux}})
    if (!sources::names_generator(*text)) files.push_back({role, absolute_from(start_dir, *text)});
  if (!options.script.empty()) files.push_back({"--script", absolute_from(start_dir, options.script)});
  if (!run.trace.empty() && run.trace != "-") files.push_back({"--trace", run.trace, true});
  if (!run.pclog.empty() && run.pclog != "-") files.push_back({"--pclog", run.pclog, true});
  if (!options.video.file.empty())
    files.push_back({"--video", absolute_from(start_dir, options.video.file), true});
  for (const common::BarsTarget& t : options.bars.targets)
    if (t.kind == common::BarsTarget::Kind::path)
      files.push_back({"--bars-out", absolute_from(start_dir, t.path), true});
  for (const Shot& shot : run.setup.shots) files.push_back({"--shot", shot.file, true, true});
  for (const ScriptEvent& e : run.setup.script)
    if (e.action == ScriptEvent::Action::shot)
      files.push_back({options.script + ":" + std::to_string(e.line) + ": shot", e.file, true, true});
  // The settings file follows --dir, unlike the other paths here. Listing it as an output makes a
  // --trace aimed at the same TORMELD.INI count as a clash.
  const fs::path settings_dir = run.working_dir.empty() ? start_dir : run.working_dir;
  files.push_back({"the settings file", settings_dir / "TORMELD.INI", true});
  return files;
}

// Standard output carries one stream of lines or bytes, not two mixed.
bool bars_stdout_free(const Options& options, std::string& error) {
  // Compares the raw option text, where "-" still marks standard output. One bars target there is
  // enough to refuse a trace or log that goes there too.
  for (const common::BarsTarget& t : options.bars.targets) {
    if (t.kind != common::BarsTarget::Kind::standard_output) continue;
    for (const auto& [role, text] :
         {std::pair{"--trace", &options.trace}, std::pair{"--pclog", &options.pclog}})
      if (*text == "-") {
        error =
            std::string("--bars-out '") + t.text + "' and " + role + " cannot both write to standard output";
        return false;
      }
  }
  return true;
}

}  // namespace

bool prepare_run(const Options& options, const fs::path& start_dir, PreparedRun& run, std::string& error) {
  std::string reason;
  // --video reads the --mic file more than once: for the run's length, the
  // sound track and the analysis.
  const fs::path mic = absolute_from(start_dir, options.mic);
  // Spooling copies the sound to a file that can be read again. It is needed only with a video and
  // a real file that reads_once reports; other sources are opened directly below.
  if (!options.video.file.empty() && !options.mic.empty() && !sources::names_generator(options.mic) &&
      reads_once(mic)) {
    std::error_code ec;
    fs::path folder = fs::temp_directory_path(ec);
    // temp_directory_path fails when the environment names something that is not a folder.
    if (ec) folder = "/tmp";
    run.mic_spool = spool(mic, options.mic, spool_limit, folder, reason);
    if (!run.mic_spool) {
      error = "--mic: " + reason;
      return false;
    }
    run.setup.mic = sources::open_sound_file(run.mic_spool->path(), options.mic, reason);
  } else {
    run.setup.mic = sources::make_source(options.mic, reason);
  }
  if (!run.setup.mic) {
    error = "--mic: " + reason;
    return false;
  }
  run.setup.aux = sources::make_source(options.aux, reason);
  if (!run.setup.aux) {
    error = "--aux: " + reason;
    return false;
  }
  if (!options.script.empty() && !load_script(options.script, start_dir, run.setup, error)) return false;
  for (const Shot& shot : options.shots) {
    fs::path path = absolute_from(start_dir, shot.file);
    if (!writable_place(path, "--shot", error)) return false;
    run.setup.shots.push_back({shot.frame, path.string()});
  }
  // Empty and "-" must bypass absolute_from, which would otherwise make them paths under start_dir
  // and lose their special meaning in output_path.
  std::string trace = options.trace.empty() || options.trace == "-"
                          ? options.trace
                          : absolute_from(start_dir, options.trace).string();
  std::string pclog = options.pclog.empty() || options.pclog == "-"
                          ? options.pclog
                          : absolute_from(start_dir, options.pclog).string();
  if (!output_path(trace, "--trace", run.trace, error)) return false;
  if (!output_path(pclog, "--pclog", run.pclog, error)) return false;
  if (!options.dir.empty()) {
    fs::path dir = absolute_from(start_dir, options.dir);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
      error = "--dir '" + options.dir + "' is not an existing folder";
      return false;
    }
    run.working_dir = dir;
  }
  if (!check_distinct(run_files(options, start_dir, run), error)) return false;
  if (!bars_stdout_free(options, error)) return false;
  run.setup.frames = options.frames;
  run.setup.trace_cols = options.trace_cols;
  run.setup.paced = options.paced || options.window;
  run.setup.auto_sensitivity = options.auto_sensitivity || options.run.auto_sensitivity;
  // An explicit request to hide the menu fails without a mouse, while the video default below
  // gives way: --video with --no-mouse simply keeps the menu bar.
  if (options.run.menu == MenuBar::hidden && options.no_mouse) {
    error = "--menu hidden needs the mouse driver (not with --no-mouse)";
    return false;
  }
  // A video hides the menu bar unless asked to show it (or there is no mouse to click it away with).
  run.setup.hide_menu =
      options.run.menu == MenuBar::hidden ||
      (options.run.menu == MenuBar::file && !options.video.file.empty() && !options.no_mouse);
  // Milliseconds to microseconds: 40 becomes 40000.
  run.setup.frame_delay_us = options.frame_delay_ms * 1000;
  return true;
}

}  // namespace sim

// Turns tormeld-sim's options into a machine set-up, checking every input
// before anything is written.
#pragma once

#include <filesystem>
#include <string>

#include "machines/sim/options.h"
#include "machines/sim/sim_machine.h"
#include "machines/sim/spooled_file.h"

namespace sim {

struct PreparedRun {
  SimSetup setup;                          // sources, script, shots (absolute paths)
  std::unique_ptr<SpooledFile> mic_spool;  // a --mic pipe kept for --video to read again
  std::filesystem::path trace;             // empty = none, "-" = standard output
  std::filesystem::path pclog;             // the same
  std::filesystem::path working_dir;       // empty = stay where started
};

// Relative paths are taken from `start_dir`. With --video, a --mic sound file
// that can be read only once is spooled first. False with a one-line reason.
bool prepare_run(const Options& options, const std::filesystem::path& start_dir, PreparedRun& run,
                 std::string& error);

}  // namespace sim

// tormeld-sim's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machines/common/bars_out_options.h"
#include "machines/sim/run_options.h"
#include "machines/sim/sim_machine.h"
#include "machines/sim/video_options.h"

namespace sim {

enum class KitFailure { none, open, rate, record, queue };

struct Options {
  std::string mic = "demo";
  std::string aux = "silence";
  std::optional<uint64_t> frames;
  std::string script;
  std::vector<Shot> shots;
  std::string trace;  // "-" = standard output
  bool trace_cols = false;
  std::string dir;
  bool window = false;
  bool paced = false;
  KitFailure kit_failure = KitFailure::none;
  int kit_fail_queue = 1;  // the Nth QueueThisBlock fails
  bool no_mouse = false;
  bool no_mixer = false;
  bool graphics_fail = false;
  int alloc_fail = 0;  // the Nth farmalloc fails (0 = none)
  std::string pclog;   // "-" = standard output
  uint64_t frame_delay_ms = 0;
  bool auto_sensitivity = false;
  VideoOptions video;
  common::BarsOptions bars;  // --bars-out, --bars, --bars-max
  RunOptions run;            // settings for this run
  // --video-each DIR FILE...: each FILE rendered by a run of its own.
  std::string video_each;               // DIR; empty: not asked for
  std::string video_each_type = "mp4";  // --video-each-type
  std::vector<std::string> inputs;      // the FILEs
  std::vector<std::string> passed;      // the other arguments, for each run
  bool help = false;
};

// Options as "--name value" or "--name=value"; a later option overrides an
// earlier one, --shot adds. False with a one-line reason.
bool parse_options(const std::vector<std::string>& args, Options& options, std::string& error);

std::string usage_text();

}  // namespace sim

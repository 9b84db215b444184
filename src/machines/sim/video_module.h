// tormeld-sim's --video code lives in a module of its own, with FFmpeg, that
// is loaded only for a run that writes a video: other runs load no FFmpeg
// library. The module and the program are built together from the same
// sources; the table below is all they share.
#pragma once

#include <filesystem>
#include <string>

#include "machines/sim/options.h"
#include "machines/sim/recorder.h"
#include "machines/sim/run_setup.h"

namespace sim {

class VideoJob;  // a prepared video: its plan, then its recorder

struct VideoModule {
  int version;  // video_module_version
  // Checks the --video options and the sound file; nullptr with a one-line reason.
  VideoJob* (*prepare)(const Options& options, const std::filesystem::path& start_dir, PreparedRun& run,
                       std::string& error);
  // Creates the file (under its temporary name); false with a one-line reason.
  bool (*open)(VideoJob* job, std::string& error);
  FrameRecorder* (*recorder)(VideoJob* job);  // after open
  bool (*finish)(VideoJob* job, std::string& error);
  void (*abandon)(VideoJob* job);
  void (*destroy)(VideoJob* job);
};

constexpr int video_module_version = 1;
constexpr const char* video_module_entry = "tormeld_sim_video_module";
constexpr const char* video_module_file = "tormeld-sim-video.so";

// The module, loaded on first use from beside the program (a build folder) or
// from `installed_dir`, relative to the program's folder (such as
// ../lib/x86_64-linux-gnu/tormeld); nullptr with a one-line reason. The
// program's own folder is found through /proc/self/exe, never the environment.
const VideoModule* load_video_module(const std::string& installed_dir, std::string& error);

}  // namespace sim

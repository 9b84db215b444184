// What --video asks for, checked before anything is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "machines/sim/options.h"
#include "machines/sim/run_setup.h"
#include "machines/video/writer.h"

namespace sim {

struct VideoPlan {
  std::string path;  // empty: no video
  video::Settings settings;
  VideoAudio audio = VideoAudio::original;
  std::string sound_file;  // the --mic file, for the original sound track
  std::optional<uint64_t> total_frames;
  // The part of the run in the video: blocks first_block to end_block - 1;
  // the sound track is cut at the same samples.
  uint64_t first_block = 0;
  std::optional<uint64_t> end_block;
};

// With --video and no --frames, a --mic sound file sets the run's length: its
// last frame shows its last block. False with a one-line reason.
bool prepare_video(const Options& options, const std::filesystem::path& start_dir, PreparedRun& run,
                   VideoPlan& plan, std::string& error);

}  // namespace sim

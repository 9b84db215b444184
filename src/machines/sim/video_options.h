// tormeld-sim's --video options, as given on the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sim {

enum class VideoAudio { original, analysed, none };

struct VideoOptions {
  std::string file;  // empty: no video
  std::optional<int> scale;
  std::optional<std::pair<int, int>> fit;  // width, height
  std::optional<int> quality;
  std::string preset;
  int threads = 0;  // 0 = the encoder's choice
  VideoAudio audio = VideoAudio::original;
  bool full_chroma = false;                // --video-chroma 444
  std::optional<std::pair<int, int>> fps;  // --video-fps: numerator, denominator
  std::optional<double> start_s;           // --video-start, seconds
  std::optional<double> duration_s;        // --video-duration, seconds
  bool any_setting = false;                // a --video-* option was given
};

// Seconds as "S[.s]", "M:SS[.s]" or "H:MM:SS[.s]"; nullopt when malformed.
std::optional<double> parse_time(const std::string& text);

// True when `name` is one of the --video options.
bool is_video_option(const std::string& name);
// Reads one --video option's value; false with a one-line reason.
bool parse_video_option(const std::string& name, const std::string& value, VideoOptions& video,
                        std::string& error);

}  // namespace sim

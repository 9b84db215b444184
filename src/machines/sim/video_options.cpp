#include "machines/sim/video_options.h"

#include "machines/common/quoted.h"
#include "machines/sources/numbers.h"

namespace sim {

using common::quoted;

namespace {

constexpr uint64_t max_scale = 8;
constexpr uint64_t max_quality = 63;
constexpr uint64_t max_threads = 64;
constexpr uint64_t max_side = 7680;

constexpr const char* video_names[] = {"--video",        "--video-scale",   "--video-fit",  "--video-quality",
                                       "--video-preset", "--video-threads", "--video-audio"};

bool whole(const std::string& name, const std::string& value, uint64_t least, uint64_t most, int& out,
           std::string& error) {
  auto n = sources::parse_count(value, most);
  if (!n || *n < least) {
    error = name + " needs a whole number from " + std::to_string(least) + " to " + std::to_string(most) +
            ", not " + sim::quoted(value);
    return false;
  }
  out = static_cast<int>(*n);
  return true;
}

bool parse_fit(const std::string& value, VideoOptions& video, std::string& error) {
  auto x = value.find_first_of("xX");
  auto w = x == std::string::npos ? std::nullopt : sources::parse_count(value.substr(0, x), max_side);
  auto h = x == std::string::npos ? std::nullopt : sources::parse_count(value.substr(x + 1), max_side);
  if (!w || !h) {
    error = "--video-fit needs WIDTHxHEIGHT in pixels, such as 1920x1080, not " + sim::quoted(value);
    return false;
  }
  video.fit = std::make_pair(static_cast<int>(*w), static_cast<int>(*h));
  video.scale.reset();
  return true;
}

}  // namespace

bool is_video_option(const std::string& name) {
  for (const char* known : video_names)
    if (name == known) return true;
  return false;
}

bool parse_video_option(const std::string& name, const std::string& value, VideoOptions& video,
                        std::string& error) {
  if (name == "--video") {
    video.file = value;
    return true;
  }
  video.any_setting = true;
  int n = 0;
  if (name == "--video-scale") {
    if (!whole(name, value, 1, max_scale, n, error)) return false;
    video.scale = n;
    video.fit.reset();
  } else if (name == "--video-fit") {
    return parse_fit(value, video, error);
  } else if (name == "--video-quality") {
    if (!whole(name, value, 0, max_quality, n, error)) return false;
    video.quality = n;
  } else if (name == "--video-preset") {
    video.preset = value;
  } else if (name == "--video-threads") {
    if (!whole(name, value, 0, max_threads, n, error)) return false;
    video.threads = n;
  } else if (name == "--video-audio") {
    if (value == "original")
      video.audio = VideoAudio::original;
    else if (value == "analysed")
      video.audio = VideoAudio::analysed;
    else if (value == "none")
      video.audio = VideoAudio::none;
    else {
      error = "--video-audio must be original, analysed or none, not " + sim::quoted(value);
      return false;
    }
  }
  return true;
}

}  // namespace sim

/*
 * Turns the text of the --video options into fields of VideoOptions, one name and value per call.
 * parse_video_option picks the branch by name, and its helpers check ranges and word the reason
 * for a failure. A rejected value leaves its own field as it was. Scale and fit exclude each
 * other: whichever is given last clears the other.
 */
#include "machines/sim/video_options.h"

#include "machines/common/quoted.h"
#include "machines/sources/numbers.h"

namespace sim {

using sources::parse_decimal;

using sources::parse_count;

using common::quoted;

namespace {

constexpr uint64_t max_scale = 8;
constexpr uint64_t max_quality = 63;
constexpr uint64_t max_threads = 64;
constexpr uint64_t max_side = 7680;
// The message for --video-fps spells this limit out as text, so the two have to change together.
constexpr uint64_t max_fps = 120;

// is_video_option looks only here, so a name handled in parse_video_option has to be listed too.
constexpr const char* video_names[] = {"--video",          "--video-scale",  "--video-fit",
                                       "--video-quality",  "--video-preset", "--video-threads",
                                       "--video-audio",    "--video-chroma", "--video-start",
                                       "--video-duration", "--video-fps"};

bool whole(const std::string& name, const std::string& value, uint64_t least, uint64_t most, int& out,
           std::string& error) {
  // The upper limit goes to parse_count and only the lower one is tested here; the callers' limits
  // are small, so the cast to int below loses nothing.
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
  // 1920x1080 splits at index 4 into 1920 and 1080. Without a separator both sides stay empty,
  // which fails the test below.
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

// Each colon multiplies the total so far by 60 before the next piece is added: 1:15.5 gives 1,
// then 1 * 60 + 15.5 = 75.5, and 1:02:03 gives 1, 62, then 3723. The result may be at most 360000
// seconds.
std::optional<double> parse_time(const std::string& text) {
  constexpr double max_seconds = 100 * 3600.0;
  double total = 0;
  std::size_t from = 0;
  for (int part = 0;; ++part) {
    const std::size_t colon = text.find(':', from);
    const std::string piece =
        text.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    if (colon == std::string::npos) {
      // Only the last piece may hold a fraction. It must stay below 60 when something precedes it,
      // so 75 is accepted and 1:75 is not.
      if (piece.empty() || piece.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
      auto seconds = parse_decimal(piece);
      if (!seconds || (part > 0 && *seconds >= 60)) return std::nullopt;
      total = total * 60 + *seconds;
      return total <= max_seconds ? std::optional<double>(total) : std::nullopt;
    }
    // A leading piece may reach 6000, which as minutes is the 100-hour limit. Reaching a colon at
    // part 2 means a fourth piece would follow, so the text is refused.
    auto whole = parse_count(piece, part > 0 ? 59 : 6000);
    if (!whole || part >= 2) return std::nullopt;
    total = total * 60 + static_cast<double>(*whole);
    from = colon + 1;
  }
}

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
  } else if (name == "--video-fps") {
    const auto slash = value.find('/');
    auto n = parse_count(value.substr(0, slash), 1'000'000);
    auto d = slash == std::string::npos ? std::optional<uint64_t>(1)
                                        : parse_count(value.substr(slash + 1), 1'000'000);
    // Multiplying instead of dividing keeps the test exact: 30000/1001 passes because 30000 is at
    // most 120 * 1001 = 120120. Both numbers are at most 1000000, so the product fits easily. The
    // fraction is stored as given, not reduced.
    if (!n || !d || *n == 0 || *d == 0 || *n > max_fps * *d) {
      error = "--video-fps needs a rate up to 120 frames a second, such as 30, 60 or 30000/1001, not " +
              quoted(value);
      return false;
    }
    video.fps = std::make_pair(static_cast<int>(*n), static_cast<int>(*d));
  } else if (name == "--video-start" || name == "--video-duration") {
    auto seconds = parse_time(value);
    if (!seconds || (name == "--video-duration" && *seconds <= 0)) {
      error = name + " needs a time in seconds or minutes:seconds (such as 75, 1:15 or 1:15.5)" +
              (name == "--video-duration" ? std::string(" above 0") : std::string()) + ", not " +
              quoted(value);
      return false;
    }
    (name == "--video-start" ? video.start_s : video.duration_s) = *seconds;
  } else if (name == "--video-chroma") {
    if (value != "420" && value != "444") {
      error = "--video-chroma must be 420 or 444, not " + quoted(value);
      return false;
    }
    video.full_chroma = value == "444";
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

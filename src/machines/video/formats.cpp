/*
 * Maps a file name to its container and the container to its encoders, option ranges and defaults.
 * The checks vet a given quality or preset; default_quality, default_preset and default_tune
 * supply the values used otherwise. x264_limits turns the picture size into ceilings on threads,
 * lookahead and reference frames, and x264_params writes out only the lookahead and reference
 * ceilings that a preset would exceed. Nothing here calls an encoder or keeps state.
 */
#include "machines/video/formats.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace video {

namespace {

// Fastest first. The position of a name here indexes the two tables below, so the three must keep
// the same length and order.
constexpr const char* x264_presets[] = {"ultrafast", "superfast", "veryfast", "faster",  "fast",
                                        "medium",    "slow",      "slower",   "veryslow"};
// Each preset's rc-lookahead and ref, as x264 sets them.
constexpr int x264_preset_lookahead[] = {0, 0, 10, 20, 30, 40, 50, 60, 60};
constexpr int x264_preset_refs[] = {1, 1, 1, 2, 2, 3, 5, 8, 16};
constexpr int vp9_fastest = 8;
constexpr double x264_budget = 1024.0 * 1024 * 1024;
constexpr double thread_bytes_per_pixel = 12;
constexpr double lookahead_bytes_per_pixel = 3;
constexpr int level_dpb_macroblocks = 696320;

std::string lower(std::string text) {
  // tolower is undefined for negative values other than EOF, hence the unsigned char.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::optional<Container> container_for(const std::string& path) {
  // The extension starts at the last dot and is compared in lower case, so CLIP.MP4 is an mp4; a
  // file named just .mp4 has no extension and gives nullopt.
  std::string ext = lower(std::filesystem::path(path).extension().string());
  if (ext == ".mp4") return Container::mp4;
  if (ext == ".webm") return Container::webm;
  if (ext == ".mkv") return Container::mkv;
  if (ext == ".gif") return Container::gif;
  return std::nullopt;
}

Formats formats_for(Container container, bool full_chroma) {
  PixelLayout chroma = full_chroma ? PixelLayout::yuv444 : PixelLayout::yuv420;
  switch (container) {
    case Container::mp4:
      return {"mp4", "libx264", "aac", chroma};
    case Container::webm:
      return {"webm", "libvpx-vp9", "libopus", chroma};
    case Container::gif:
      return {"gif", "gif", nullptr, PixelLayout::pal8};
    case Container::mkv:
      break;
  }
  return {"matroska", "libx264rgb", "flac", PixelLayout::bgr0};
}

bool check_quality(Container container, int quality, std::string& error) {
  int top = container == Container::webm ? 63 : 51;
  // Refused before the range check, so `top` matters only for mp4 and webm.
  if (container == Container::mkv || container == Container::gif) {
    error = std::string("--video-quality does not apply to a lossless ") +
            (container == Container::gif ? ".gif" : ".mkv");
    return false;
  }
  if (quality < 0 || quality > top) {
    error = "--video-quality for ." + std::string(container == Container::webm ? "webm" : "mp4") +
            " needs a whole number from 0 to " + std::to_string(top);
    return false;
  }
  return true;
}

bool check_preset(Container container, const std::string& preset, std::string& error) {
  if (container == Container::gif) {
    error = "--video-preset does not apply to a .gif";
    return false;
  }
  if (container == Container::webm) {
    // One character only: 10 or 06 is refused, and what passes can go through std::stoi when the
    // encoder is set up.
    bool digit = preset.size() == 1 && preset[0] >= '0' && preset[0] <= '0' + vp9_fastest;
    if (!digit)
      error = "--video-preset for .webm is a speed from 0 (best) to 8 (fastest), not '" + preset + "'";
    return digit;
  }
  if (std::find(std::begin(x264_presets), std::end(x264_presets), preset) != std::end(x264_presets))
    return true;
  error =
      "--video-preset must be one of ultrafast, superfast, veryfast, faster, fast, medium, slow, slower, "
      "veryslow, not '" +
      preset + "'";
  return false;
}

X264Limits x264_limits(const Placement& p) {
  const double pixels = static_cast<double>(p.width) * p.height;
  // Part blocks count as whole ones: 1080 rows make 68 macroblock rows.
  const int macroblocks = ((p.width + 15) / 16) * ((p.height + 15) / 16);
  // At 7680x4320 this gives 3 threads, 10 frames of lookahead and 5 references.
  return {1 + static_cast<int>(x264_budget / (thread_bytes_per_pixel * pixels)),
          static_cast<int>(x264_budget / (lookahead_bytes_per_pixel * pixels)),
          std::max(1, level_dpb_macroblocks / macroblocks)};
}

std::string x264_params(const std::string& preset, const Placement& placement, const std::string& tune) {
  auto at = std::find(std::begin(x264_presets), std::end(x264_presets), preset);
  // Also empty for a name that is not a preset; check_preset is what reports that.
  if (at == std::end(x264_presets)) return "";
  const auto k = static_cast<std::size_t>(at - std::begin(x264_presets));
  const X264Limits most = x264_limits(placement);
  std::string params;
  if (x264_preset_lookahead[k] > most.lookahead) params = "rc-lookahead=" + std::to_string(most.lookahead);
  int refs = x264_preset_refs[k];
  if (tune == "animation" && refs > 1) refs = std::min(16, refs * 2);  // as x264 sets them
  // With medium and animation at 7680x4320, lookahead 40 is cut to 10 and the doubled 6 references
  // to 5, giving rc-lookahead=10:ref=5.
  if (refs > most.refs) params += (params.empty() ? "ref=" : ":ref=") + std::to_string(most.refs);
  return params;
}

int default_quality(Container container) {
  switch (container) {
    case Container::mp4:
      return 23;  // with the animation tune: as sharp as crf 20 without it, smaller (bench/README.md)
    case Container::webm:
      return 32;
    case Container::mkv:
    case Container::gif:
      break;
  }
  return -1;
}

std::string default_tune(Container container) { return container == Container::mp4 ? "animation" : ""; }

std::string default_preset(Container container) {
  switch (container) {
    case Container::mp4:
      return "superfast";
    case Container::webm:
      // Has to be a single digit, as check_preset asks, because it is parsed as a number.
      return "6";
    case Container::gif:
      return "";
    case Container::mkv:
      break;
  }
  // An mkv is coded at qp 0, so the preset changes speed and size but not the picture.
  return "ultrafast";
}

}  // namespace video

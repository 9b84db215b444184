#include "machines/video/formats.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace video {

namespace {

constexpr const char* x264_presets[] = {"ultrafast", "superfast", "veryfast", "faster",  "fast",
                                        "medium",    "slow",      "slower",   "veryslow"};
constexpr int vp9_fastest = 8;

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::optional<Container> container_for(const std::string& path) {
  std::string ext = lower(std::filesystem::path(path).extension().string());
  if (ext == ".mp4") return Container::mp4;
  if (ext == ".webm") return Container::webm;
  if (ext == ".mkv") return Container::mkv;
  return std::nullopt;
}

Formats formats_for(Container container, const Placement& placement) {
  PixelLayout chroma = placement.scale == 1 ? PixelLayout::yuv444 : PixelLayout::yuv420;
  switch (container) {
    case Container::mp4:
      return {"mp4", "libx264", "aac", chroma};
    case Container::webm:
      return {"webm", "libvpx-vp9", "libopus", chroma};
    case Container::mkv:
      break;
  }
  return {"matroska", "libx264rgb", "flac", PixelLayout::bgr0};
}

bool check_quality(Container container, int quality, std::string& error) {
  int top = container == Container::webm ? 63 : 51;
  if (container == Container::mkv) {
    error = "--video-quality does not apply to a lossless .mkv";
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
  if (container == Container::webm) {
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

int default_quality(Container container) {
  switch (container) {
    case Container::mp4:
      return 20;
    case Container::webm:
      return 32;
    case Container::mkv:
      break;
  }
  return -1;
}

std::string default_preset(Container container) {
  switch (container) {
    case Container::mp4:
      return "superfast";
    case Container::webm:
      return "6";
    case Container::mkv:
      break;
  }
  return "ultrafast";
}

}  // namespace video

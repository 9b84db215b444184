// The three kinds of video file, chosen by the file's extension, and what
// each holds: .mp4 H.264 4:2:0 + AAC, .webm VP9 + Opus, .mkv lossless RGB
// H.264 + FLAC.
#pragma once

#include <optional>
#include <string>

#include "machines/video/layout.h"

namespace video {

enum class Container { mp4, webm, mkv, gif };

// By extension, in any case; nullopt for any other.
std::optional<Container> container_for(const std::string& path);

struct Formats {
  const char* muxer;          // libavformat's name
  const char* video_encoder;  // libavcodec's names
  const char* audio_encoder;  // nullptr: no sound track
  PixelLayout layout;
};

// 4:2:0, which every player takes, unless `full_chroma` asks for 4:4:4 (sharper
// colour edges of one-pixel lines at small scales); RGB when lossless.
Formats formats_for(Container container, bool full_chroma = false);

// --video-quality (the constant rate factor) and --video-preset, checked
// against the container's encoder; false with a one-line reason.
bool check_quality(Container container, int quality, std::string& error);
bool check_preset(Container container, const std::string& preset, std::string& error);

// What x264 may keep for a picture of this size, so that its memory stays
// bounded: frame threads adding at most about 1 GiB (x264 keeps about 12
// bytes a pixel for each beyond the first, 380 MB at 7680x4320), a lookahead
// of at most about 1 GiB (3 bytes a pixel a frame), and no more reference
// frames than H.264's highest level holds (696320 macroblocks).
struct X264Limits {
  int threads;
  int lookahead;
  int refs;
};
X264Limits x264_limits(const Placement& placement);
// The x264-params that keep a preset (with a tune, which may double its
// reference frames) within those limits; empty when it is.
std::string x264_params(const std::string& preset, const Placement& placement, const std::string& tune = "");

int default_quality(Container container);  // -1 for lossless
std::string default_preset(Container container);
// x264's tune for a lossy .mp4 (empty: none): see bench/README.md, bit rates.
std::string default_tune(Container container);

}  // namespace video

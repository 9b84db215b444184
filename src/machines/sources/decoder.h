// A sound file decoded in order: interleaved frames at the file's own rate and
// channel count. libsndfile reads the formats it knows; where the build has
// FFmpeg, its reader (an on-demand module) takes the compressed formats and
// whatever libsndfile cannot read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace sources {

struct SoundInfo {
  int rate = 0;        // frames a second
  int channels = 0;    // at least 1
  int bits = 16;       // of the source, for a lossless copy: 16 or 24
  bool pcm16 = false;  // 16-bit integers: read_pcm16 gives them unchanged
};

class Decoder {
 public:
  virtual ~Decoder() = default;
  const SoundInfo& info() const { return info_; }
  // Up to `frames` interleaved frames, full scale 1.0; fewer only at the end
  // or after a read error.
  virtual std::size_t read(float* out, std::size_t frames) = 0;
  // The same as 16-bit integers; only for a file whose info says pcm16.
  virtual std::size_t read_pcm16(int16_t* out, std::size_t frames) = 0;
  // To frame `frame` (0: the first); false when the reader cannot get there
  // that way (read up to it instead).
  virtual bool seek(uint64_t frame) = 0;
  // The first read error; empty when none.
  virtual std::string error() const = 0;

 protected:
  SoundInfo info_;
};

// The file opened with its first frames decoded; nullptr with a reason (no
// file name in it) when no reader can decode it.
std::unique_ptr<Decoder> open_decoder(const std::string& path, std::string& error);

// A reader for what libsndfile does not take. `recognised` is set when the
// file holds sound the reader knows, so that its reason is the one to give.
using ExtraReader = Decoder* (*)(const std::string& path, std::string& error, bool& recognised);

// Sets the extra reader (tests and fuzzing link it in); nullptr: none. By
// default it is loaded on first need from the build's sound-reader module,
// when there is one.
void set_extra_reader(ExtraReader reader);

}  // namespace sources

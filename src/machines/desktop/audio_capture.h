// Capture through SDL2 at 22050 Hz, 16-bit: the Mic input (mono) and the Aux
// input (stereo) of a CaptureChoice feed the sink in step from SDL's audio
// threads.
//
// Every SDL audio call runs on an AudioWorker; the caller waits for it only
// with a deadline, so a hung audio server cannot hold the program. When no
// buffer has come for a while, silence is delivered in real time instead, so
// frames (and the controls between them) go on; when none has come for a few
// seconds, or the device is removed, capture is taken as lost: SDL's audio is
// restarted and the devices reopened about once a second until they answer,
// and their samples take over again.
// With CaptureChoice::native, the sound server's own client captures instead
// (it delivers silence and reconnects by itself).
// Call everything but the callbacks from the thread that runs the program.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "machine/machine.h"
#include "machines/capture/pulse_capture.h"
#include "machines/common/input_joiner.h"
#include "machines/desktop/audio_devices.h"
#include "machines/desktop/audio_worker.h"

namespace desktop {

class AudioCapture {
 public:
  static constexpr uint64_t retry_interval_us = 1000000;
  static constexpr uint64_t silence_after_us = 1000000;  // no buffer for this long: silence
  static constexpr uint64_t lost_after_us = 3000000;     // ... for this long: lost
  static constexpr std::chrono::milliseconds open_deadline{3000};
  static constexpr std::chrono::milliseconds close_deadline{2000};

  // clock: microseconds on the caller's clock, callable from any thread.
  explicit AudioCapture(std::function<uint64_t()> clock);
  ~AudioCapture();
  AudioCapture(const AudioCapture&) = delete;
  AudioCapture& operator=(const AudioCapture&) = delete;

  void choose(const CaptureChoice& choice) { choice_ = choice; }

  // False with a reason when the devices refuse at once. An open that does
  // not answer in time counts as a lost device (silence, then retries).
  bool open(machine::AudioSink* sink, std::string& error);
  // Nothing is delivered after this returns, even when SDL's close hangs.
  void close();

  // A device event from SDL's queue (SDL_AUDIODEVICEREMOVED).
  void on_device_event(const SDL_AudioDeviceEvent& event);
  // Notices lost devices, reopens them when a retry is due, delivers the
  // silence that is due. True when it delivered something.
  bool maintain(uint64_t now_us);
  // When maintain() next has work (machine::forever when none).
  uint64_t next_work_us() const;

  // An SDL audio call never returned; SDL's audio is left to that thread.
  bool stuck() const { return stuck_; }

 private:
  enum class Phase { idle, opening, running, closing, waiting };
  struct Shared;

  void start_open(uint64_t now_us);
  void start_loss(uint64_t now_us);
  bool deliver_silence(uint64_t now_us);

  bool open_native(machine::AudioSink* sink, std::string& error);

  std::unique_ptr<capture::PulseCapture> native_;  // with choice_.native: does all the work
  std::shared_ptr<Shared> shared_;
  AudioWorker worker_;
  CaptureChoice choice_;
  machine::AudioSink* sink_ = nullptr;
  Phase phase_ = Phase::idle;
  uint64_t retry_at_us_ = machine::forever;
  bool stuck_ = false;
};

}  // namespace desktop

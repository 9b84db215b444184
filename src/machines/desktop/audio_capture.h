// Capture through SDL2 at 22050 Hz, 16-bit: the microphone input is the
// default capture device (mono), the aux input the monitor of the default
// output (stereo) where the audio server lists one. Both feed the sink in step
// from SDL's audio threads.
//
// A lost device (unplugged, server gone) stops the deliveries; maintain()
// then restarts SDL's audio and reopens the default devices about once a
// second until they come back. Call everything but the callbacks from the
// main thread.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "machine/machine.h"
#include "machines/common/input_joiner.h"

namespace desktop {

// The name SDL gives the monitor of an output device, by the audio server's convention.
std::string monitor_name_of(const std::string& output_name);

class AudioCapture {
 public:
  static constexpr uint64_t retry_interval_us = 1000000;

  AudioCapture();
  ~AudioCapture();
  AudioCapture(const AudioCapture&) = delete;
  AudioCapture& operator=(const AudioCapture&) = delete;

  bool open(machine::AudioSink* sink, std::string& error);
  void close();

  // A device event from SDL's queue (SDL_AUDIODEVICEREMOVED).
  void on_device_event(const SDL_AudioDeviceEvent& event);
  // Notices lost devices and reopens them when a retry is due.
  void maintain(uint64_t now_us);
  // When maintain() next has work (machine::forever when none).
  uint64_t next_retry_us() const;

  bool capturing() const { return mic_ != 0; }
  bool aux_open() const { return aux_ != 0; }

 private:
  static void mic_callback(void* self, Uint8* stream, int length);
  static void aux_callback(void* self, Uint8* stream, int length);
  bool open_devices(std::string& error);
  void close_devices();
  void lost(uint64_t now_us);
  bool device_stopped(SDL_AudioDeviceID device) const;

  machine::AudioSink* sink_ = nullptr;
  SDL_AudioDeviceID mic_ = 0;
  SDL_AudioDeviceID aux_ = 0;
  bool audio_started_ = false;
  bool lost_ = false;
  uint64_t retry_at_us_ = machine::forever;

  std::mutex mutex_;  // the joiner and the sink, shared with the audio threads
  machine::AudioSink* live_sink_ = nullptr;
  common::InputJoiner joiner_;
};

}  // namespace desktop

// Capture from the sound server through its own protocol (PulseAudio, or
// PipeWire's pipewire-pulse): Mic and Aux as two record streams at the
// capture rate, mono 16-bit, each asking for one block per fragment, joined
// into steps of mic samples with aux frames.
//
// Everything that talks to the server runs on one thread of its own (a
// libpulse main loop whose wait reads a block's packets in one wake-up); the
// caller's thread only starts and stops it, and
// stopping never waits on the server. An input that hears nothing (server
// gone, device removed, no matching application playing) delivers silence at
// the block rate; the connection and the lost streams are tried again about
// once a second, and app: inputs follow streams that start later.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "machines/capture/source.h"

namespace capture {

class PulseCapture {
 public:
  // n mic samples with n aux frames (2n values, left then right), n <= block.
  using Deliver = std::function<void(const int16_t* mic, const int16_t* aux, std::size_t n)>;
  static constexpr std::size_t block = 512;
  static constexpr uint64_t retry_us = 1000000;
  static constexpr uint64_t quiet_after_us = 500000;  // nothing heard this long: silence
  static constexpr std::chrono::milliseconds stop_deadline{2000};

  PulseCapture(Source mic, Source aux, Deliver deliver);
  ~PulseCapture();
  PulseCapture(const PulseCapture&) = delete;
  PulseCapture& operator=(const PulseCapture&) = delete;

  // Starts the capture thread, which connects; false when there is none.
  bool start(std::string& error);
  // Nothing is delivered after this returns.
  void stop();

  struct Status {
    bool connected = false;
    int streams = 0;         // record streams running
    bool mic_heard = false;  // real samples lately
    bool aux_heard = false;
    uint64_t packets = 0;  // fragments read
  };
  Status status() const;

 private:
  struct Client;
  std::shared_ptr<Client> client_;
};

}  // namespace capture

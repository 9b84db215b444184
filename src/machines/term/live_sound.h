// Sound that another thread delivers as it arrives (the sound server's
// capture), instead of sound the machine renders on the program's thread.
#pragma once

#include <string>

#include "machine/machine.h"

namespace term {

class LiveSound {
 public:
  virtual ~LiveSound() = default;
  // Starts delivering to the sink from its own thread (each delivery that
  // completes a block wakes the machine). False with a reason.
  virtual bool start(machine::AudioSink* sink, std::string& error) = 0;
  // Nothing is delivered after this returns; a server that does not answer
  // holds it for a bounded time only.
  virtual void stop() = 0;
};

}  // namespace term

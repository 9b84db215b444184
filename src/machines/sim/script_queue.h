// The script's events still to come, kept in time order once so that each
// wait looks only at the events that are due.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "machines/sim/script.h"

namespace sim {

class ScriptQueue {
 public:
  explicit ScriptQueue(const std::vector<ScriptEvent>& events);

  // The events due at `now_us` after `frames_done` frames, in file order.
  std::vector<ScriptEvent> take_due(uint64_t now_us, uint64_t frames_done);
  // When the next timed event is due; machine::forever when none is left.
  uint64_t next_time_us() const;
  // A key event can still arrive while no frame is processed: a timed key, or
  // a frame key whose frame has been reached.
  bool key_can_come(uint64_t frames_done) const;

 private:
  struct Entry {
    std::size_t order;  // place in the file
    ScriptEvent event;
  };
  std::deque<Entry> by_time_, by_frame_;
  std::size_t timed_keys_ = 0;
};

}  // namespace sim

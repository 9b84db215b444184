// Where a bar output's bytes go: standard output, a file or device, a FIFO
// that readers come to and leave, or a UDP socket. Writes never raise SIGPIPE
// and give up when asked to stop.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "machines/common/bars_out_options.h"

namespace common {

class BarsSink {
 public:
  virtual ~BarsSink() = default;
  // One frame's bytes; false when they went nowhere (no reader, unreachable).
  // Gives up waiting for a slow reader once `stop` is set.
  virtual bool write(const std::string& bytes, const std::atomic<bool>& stop) = 0;
};

// Whether the target can be opened: its folder exists, it is no folder, its
// host resolves. False with a one-line reason; nothing is made.
bool check_bars_target(const BarsTarget& target, std::string& error);

// Opens the target: a regular file is emptied, a missing path becomes a
// FIFO (a regular file when `missing_as_file`: a run faster than real time);
// `made` is set when something was made. Later trouble (an unreachable host)
// is one line on stderr, once.
std::unique_ptr<BarsSink> open_bars_sink(const BarsTarget& target, const std::string& program,
                                         bool missing_as_file, bool& made, std::string& error);

}  // namespace common

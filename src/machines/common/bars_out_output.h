// One bar output: a bounded queue of frames and the thread that writes them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "machines/common/bars_out_options.h"
#include "machines/common/bars_out_sink.h"
#include "machines/common/bars_out_values.h"

namespace common {

class BarsOutput {
 public:
  BarsOutput(BarsTarget target, int bars_max, std::unique_ptr<BarsSink> sink, bool complete,
             std::string program);
  ~BarsOutput();
  // From the frame loop. Complete outputs wait for room (and turn into
  // dropping ones, with a line, after a reader held them two seconds).
  void push(std::shared_ptr<const BarsFrame> frame);
  void finish();
  uint64_t dropped() const { return dropped_.load(); }

 private:
  void run();
  BarsTarget target_;
  int bars_max_;
  std::unique_ptr<BarsSink> sink_;
  bool complete_;
  std::string program_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<const BarsFrame>> queue_;
  bool closing_ = false;
  std::atomic<bool> give_up_{false};
  std::atomic<uint64_t> dropped_{0};
  std::thread thread_;
};

}  // namespace common

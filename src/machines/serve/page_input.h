// Input from the pages (--serve-control): the server's threads push, the
// program's thread takes, through a bounded queue; a push wakes the program.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "machine/machine.h"

namespace serve {

class PageInput {
 public:
  static constexpr std::size_t most_waiting = 256;

  // False when the queue is full: the event is dropped.
  bool push(const machine::Event& event);
  bool take(machine::Event& event);
  // Called after each push (from the server's threads); empty for none.
  void set_waker(std::function<void()> waker);

 private:
  std::mutex mutex_;
  std::deque<machine::Event> waiting_;
  std::function<void()> waker_;
};

}  // namespace serve

/*
 * Passes frames from the frame loop to a writer thread through a bounded queue. push adds under
 * the mutex, run takes one frame at a time and writes it with the mutex released, and one
 * condition variable serves both "a frame is there" and "there is room". finish closes the queue,
 * lets it drain for a limited time, then stops and joins the thread; a second call returns at
 * once, so the destructor may follow an explicit finish.
 */
#include "machines/common/bars_out_output.h"

#include <chrono>
#include <cstdio>

#include "machines/common/bars_out.h"
#include "machines/common/bars_out_format.h"

namespace common {

namespace {
constexpr auto complete_patience = std::chrono::seconds(2);
constexpr auto drain_patience = std::chrono::seconds(1);
}  // namespace

// The thread starts in the last initialiser: thread_ is declared last, so run finds every other
// member built.
BarsOutput::BarsOutput(BarsTarget target, int bars_max, std::unique_ptr<BarsSink> sink, bool complete,
                       std::string program)
    : target_(std::move(target)),
      bars_max_(bars_max),
      sink_(std::move(sink)),
      complete_(complete),
      program_(std::move(program)),
      thread_([this] { run(); }) {}

BarsOutput::~BarsOutput() { finish(); }

void BarsOutput::push(std::shared_ptr<const BarsFrame> frame) {
  std::unique_lock lock(mutex_);
  if (closing_) return;
  // The wait releases the mutex, so the writer can take a frame and make room.
  if (complete_ && queue_.size() >= bars_queue_frames &&
      !changed_.wait_for(lock, complete_patience, [this] { return queue_.size() < bars_queue_frames; })) {
    complete_ = false;
    std::fprintf(stderr, "%s: --bars-out '%s': the reader is stuck; frames are dropped from now on\n",
                 program_.c_str(), target_.text.c_str());
  }
  if (queue_.size() >= bars_queue_frames) {
    queue_.pop_front();
    ++dropped_;
  }
  queue_.push_back(std::move(frame));
  lock.unlock();
  changed_.notify_all();
}

void BarsOutput::run() {
  uint8_t counter = 0;
  for (;;) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    // Woken with an empty queue means closing, so frames queued before finish are still taken.
    if (queue_.empty()) return;
    std::shared_ptr<const BarsFrame> frame = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    changed_.notify_all();
    // Written without the lock, so a slow reader holds up this thread and not push.
    sink_->write(encode_frame(*frame, target_.format, bars_max_, counter), give_up_);
  }
}

void BarsOutput::finish() {
  {
    std::lock_guard lock(mutex_);
    if (closing_) return;
    closing_ = true;
  }
  changed_.notify_all();
  // Queued frames still go out; a reader that takes none of them is left.
  auto deadline = std::chrono::steady_clock::now() + drain_patience;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      std::lock_guard lock(mutex_);
      // What is left counts as dropped; clearing it lets run end after the frame it has in hand.
      dropped_ += queue_.size();
      queue_.clear();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The writer may still be inside a write after the queue is empty; this flag ends its wait for
  // room, so the join can return.
  give_up_.store(true);
  if (thread_.joinable()) thread_.join();
  if (dropped_.load() > 0)
    std::fprintf(stderr, "%s: --bars-out '%s': %llu frames dropped (the reader was slow)\n", program_.c_str(),
                 target_.text.c_str(), static_cast<unsigned long long>(dropped_.load()));
}

}  // namespace common

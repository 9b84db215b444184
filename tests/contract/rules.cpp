/*
 * Checks a machine from outside, through its own interface, and reports the measured values when a
 * rule is broken. The capture checks open a BlockSink on the machine, let it wait and then compare
 * the sink's counts with the machine's clock; the sink wakes the machine as blocks fill. The quit
 * check runs its wait in a forked child, and the picture check presents a fixed series of frames
 * and compares what is shown with a full rendering of each.
 */
#include "contract/rules.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>

#include "machine/packed_pixels.h"
#include "machines/common/render_frame.h"

namespace contract {

namespace {

constexpr int sw = machine::screen_width, sh = machine::screen_height;

// Counts the time of every thread in the process, so a machine that spins on a thread of its own
// is noticed too.
double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Waits in steps until span_us of the machine's time have passed or done(),
// taking the events first as the program does (a waiting event ends a wait).
template <typename Done>
void wait_for(machine::Machine& m, uint64_t span_us, Done done, uint64_t step_us = 50'000) {
  // The end is fixed once, and the min below trims the last step to it, so the steps add no
  // overrun of their own.
  uint64_t end = m.now_us() + span_us;
  machine::Event event;
  while (!done() && m.now_us() < end && !machine::quit_requested()) {
    while (m.poll_event(event)) {
    }
    m.wait_until(std::min(end, m.now_us() + step_us));
  }
}

}  // namespace

void BlockSink::deliver(const int16_t*, const int16_t*, std::size_t n) {
  bool completed = false;
  {
    std::lock_guard lock(mutex_);
    received_ += n;
    // With no block queued the sink is a mere counter: it neither wakes the machine nor gives it a
    // block end to stop at.
    if (blocks_left_ == 0) return;
    // Compared before filled_ grows: with 500 samples in the block, 12 fit, so a delivery of 20
    // has crossed the end.
    if (n > block_samples - filled_) crossed_ = true;
    filled_ += n;
    // One delivery can finish several blocks: 1,100 samples into an empty one complete two and
    // leave 76 in the third, if it is queued.
    while (blocks_left_ > 0 && filled_ >= block_samples) {
      filled_ -= block_samples;
      --blocks_left_;
      ++completed_;
      completed = true;
    }
    if (blocks_left_ == 0) filled_ = 0;
  }
  // Called after the lock is released, so a machine that asks the sink for its counts in response
  // does not meet a held mutex, and finds them already updated.
  if (completed) machine_.wake();
}

// Zero means that no block is queued. While one is, filled_ stays below block_samples between
// deliveries, so the result is at least 1.
std::size_t BlockSink::samples_to_block_end() const {
  std::lock_guard lock(mutex_);
  return blocks_left_ > 0 ? block_samples - filled_ : 0;
}

std::size_t BlockSink::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

int BlockSink::completed() const {
  std::lock_guard lock(mutex_);
  return completed_;
}

bool BlockSink::crossed_a_block_end() const {
  std::lock_guard lock(mutex_);
  return crossed_;
}

testing::AssertionResult waits_without_busy_waiting(machine::Machine& m, const Timing& timing) {
  BlockSink sink(m, 0);
  std::string error;
  if (!m.open_capture(&sink, error)) return testing::AssertionFailure() << "capture: " << error;
  // Ten seconds on a virtual clock need not take real time; on a real clock the suite has to sit
  // through the wait.
  const uint64_t span = timing.virtual_clock ? 10'000'000 : 1'000'000;
  double cpu = process_cpu_seconds(), wall = wall_seconds();
  // The step is as long as the span, so the machine gets one long wait rather than many short
  // ones.
  wait_for(
      m, span, [] { return false; }, span);
  // A wait that spins for a second uses about 1 s of processor time against a limit of 0.22 s.
  // When a virtual clock finishes almost at once, the fixed 0.02 s is nearly the whole allowance.
  cpu = process_cpu_seconds() - cpu;
  wall = wall_seconds() - wall;
  m.close_capture();
  // Sleeping costs next to nothing; a spinning wait costs the whole of it.
  if (cpu <= 0.2 * wall + 0.02) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "a wait of " << span / 1000 << " ms of machine time took "
                                     << cpu * 1000 << " ms of processor time in " << wall * 1000 << " ms";
}

testing::AssertionResult captures_at_the_capture_rate(machine::Machine& m, const Timing& timing) {
  BlockSink sink(m, 0);
  std::string error;
  if (!m.open_capture(&sink, error)) return testing::AssertionFailure() << "capture: " << error;
  // A device's start-up is not counted: from the first delivery on.
  if (!timing.virtual_clock)
    wait_for(
        m, 5'000'000, [&] { return sink.received() > 0; }, 5'000);
  // Samples and time are both taken as differences from here, so whatever arrived earlier does not
  // count towards the rate.
  std::size_t first = sink.received();
  uint64_t start = m.now_us();
  wait_for(m, 10'000'000, [] { return false; });
  double seconds = static_cast<double>(m.now_us() - start) / 1e6;
  double got = static_cast<double>(sink.received() - first);
  m.close_capture();
  // Based on the time that really passed, since the last wait may end a little late.
  double want = seconds * machine::capture_rate;
  // The lower limit on seconds catches a run cut short by a quit request; without it, no samples
  // in no time would lie within both bounds.
  if (seconds >= 9.9 && got >= want * 0.99 && got <= want * 1.01) return testing::AssertionSuccess();
  return testing::AssertionFailure() << got << " samples in " << seconds << " s of machine time, "
                                     << got / seconds << " a second, not " << machine::capture_rate
                                     << " within 1 %";
}

testing::AssertionResult block_waits_end_with_the_block_complete(machine::Machine& m, const Timing& timing) {
  BlockSink sink(m, 3);
  std::string error;
  if (!m.open_capture(&sink, error)) return testing::AssertionFailure() << "capture: " << error;
  uint64_t start = m.now_us();
  testing::AssertionResult result = testing::AssertionSuccess();
  for (int i = 1; i <= 3 && result; ++i) {
    // With no deadline, the wait has to end through the block itself. A machine that overlooks the
    // block would hang here or request quit.
    m.wait_until(machine::forever);
    if (sink.completed() != i) {
      result = testing::AssertionFailure() << "the wait for block " << i << " ended with " << sink.completed()
                                           << " blocks complete, " << sink.received() << " samples";
    } else if (timing.virtual_clock) {
      // Rounds up to the first whole microsecond at which the block's last sample is complete. It
      // counts all samples since capture opened, 1,536 for block 3, so rounding does not add up
      // from block to block.
      uint64_t exact = (i * block_samples * 1'000'000 + machine::capture_rate - 1) / machine::capture_rate;
      if (m.now_us() - start != exact)
        result = testing::AssertionFailure()
                 << "block " << i << " ended at " << m.now_us() - start << " us, not " << exact;
    }
  }
  if (result && sink.crossed_a_block_end())
    result = testing::AssertionFailure() << "a delivery crossed a block end";
  if (result && machine::quit_requested()) result = testing::AssertionFailure() << "quit was requested";
  m.close_capture();
  return result;
}

testing::AssertionResult a_wait_nothing_can_end_requests_quit(machine::Machine& m) {
  constexpr int limit_ms = 5000;
  // The child inherits a copy of any buffered output, which could otherwise be written twice.
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) return testing::AssertionFailure() << "cannot fork";
  if (child == 0) {
    m.wait_until(machine::forever);
    // The quit request is set in the child's memory alone, so the exit code carries it to the
    // parent: 0 for requested, 3 for not. _exit skips the exit handlers and buffers inherited from
    // the test program.
    _exit(machine::quit_requested() ? 0 : 3);
  }
  int status = 0;
  // Looks 1,000 times, 5 ms apart, so a child that ends soon does not cost the full limit.
  for (int ms = 0; ms < limit_ms; ms += 5) {
    if (waitpid(child, &status, WNOHANG) == child) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return testing::AssertionSuccess();
      if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
        return testing::AssertionFailure() << "the wait returned without a quit request";
      return testing::AssertionFailure() << "the waiting process ended with status " << status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(child, SIGKILL);
  // Collects the killed child, which would otherwise remain as a zombie.
  waitpid(child, &status, 0);
  return testing::AssertionFailure() << "a wait nothing can end did not return within " << limit_ms / 1000
                                     << " s";
}

testing::AssertionResult the_picture_is_the_frame(machine::Machine& m, const PictureReader& read) {
  std::vector<uint8_t> pixels(static_cast<std::size_t>(sw) * sh, 0);
  std::vector<uint8_t> kept(machine::packed_screen_bytes, 0);
  std::vector<uint32_t> want(pixels.size()), got;
  machine::FrameView view;
  view.pixels = pixels.data();
  // Gives the sixteen colours distinct values within 0 to 63; colour 15, for example, becomes 60,
  // 3, 3.
  for (int i = 0; i < 16; ++i) {
    view.colours[i][0] = static_cast<uint8_t>((i * 4) & 63);
    view.colours[i][1] = static_cast<uint8_t>((i * 13) & 63);
    view.colours[i][2] = static_cast<uint8_t>(63 - i * 4);
  }
  // A fixed seed gives the same sequence in each run, so a failing step can be repeated.
  std::mt19937 random(11);
  for (int step = 0; step < 30; ++step) {
    // A band of rows changes, or a colour (every row), or only the pointer.
    int top = static_cast<int>(random() % sh);
    // The bottom row is exclusive: a band has 1 to 60 rows and is cut off at the screen's edge.
    int bottom = std::min(sh, top + 1 + static_cast<int>(random() % 60));
    int left = static_cast<int>(random() % sw),
        right = std::min(sw, left + 1 + static_cast<int>(random() % 300));
    uint8_t colour = static_cast<uint8_t>(random() % 16);
    const bool pointer_only = step % 5 == 4;
    for (int y = top; y < bottom && !pointer_only; ++y)
      std::fill(&pixels[static_cast<std::size_t>(y) * sw + left],
                &pixels[static_cast<std::size_t>(y) * sw + right], colour);
    view.changed_top = top;
    view.changed_bottom = bottom;
    // True for steps 0, 3, 10 and 17; step 24 would match as well but is a pointer-only step.
    if (step == 0 || (step % 7 == 3 && !pointer_only)) {  // the first present, a colour change: every row
      view.colours[colour][0] = static_cast<uint8_t>(random() % 64);
      view.changed_top = 0;
      view.changed_bottom = sh;
    }
    // An empty range tells the machine that no row changed, so it must find the rows of the old
    // and new pointer itself. Step 9 also hides the pointer this way.
    if (pointer_only) view.changed_top = view.changed_bottom = 0;
    view.pointer_visible = step % 4 != 1;
    view.pointer_x = static_cast<int>(random() % sw);
    view.pointer_y = static_cast<int>(random() % sh);
    view.kept_packed = kept.data();
    view.kept_is_previous = true;
    m.present(view);
    // Packed after the present, because during it kept must still hold the frame before.
    machine::pack_pixels(pixels.data(), kept.data(), pixels.size());
    std::string why;
    if (!read(view, got, why)) return testing::AssertionFailure() << "the picture cannot be read: " << why;
    common::render_frame(view, want.data());
    for (std::size_t i = 0; i < want.size(); ++i) {
      // The top byte is masked off on both sides, so alpha does not matter. The reader must have
      // filled got with a full screen of pixels.
      if ((got[i] & 0xffffff) != (want[i] & 0xffffff))
        return testing::AssertionFailure()
               << "after change " << step << " (rows " << view.changed_top << ".." << view.changed_bottom
               << ") pixel " << i % sw << "," << i / sw << " shows " << std::hex << (got[i] & 0xffffff)
               << ", the frame " << (want[i] & 0xffffff);
    }
  }
  return testing::AssertionSuccess();
}

}  // namespace contract

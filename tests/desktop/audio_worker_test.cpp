// The worker that runs SDL's audio calls: the caller waits only as long as
// it chose, and a call that never returns costs it nothing more.
#include "machines/desktop/audio_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::ptrdiff_t threads_of_this_process() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                       std::filesystem::directory_iterator());
}

// Where SDL's audio is never used (native capture) the worker costs no thread.
TEST(AudioWorker, StartsItsThreadWithTheFirstJob) {
  const std::ptrdiff_t before = threads_of_this_process();
  desktop::AudioWorker worker;
  EXPECT_EQ(threads_of_this_process(), before);
  EXPECT_TRUE(worker.wait_idle(std::chrono::milliseconds(0))) << "idle without a thread";
  EXPECT_FALSE(worker.busy());
  EXPECT_TRUE(worker.run([] {}, 5s));
  EXPECT_EQ(threads_of_this_process(), before + 1);
}

TEST(AudioWorker, RunsJobsInTurn) {
  desktop::AudioWorker worker;
  int runs = 0;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(worker.run([&] { ++runs; }, 5s));
  EXPECT_EQ(runs, 3);
  EXPECT_FALSE(worker.busy());
}

// A job stands for an SDL call blocked by a hung audio server.
TEST(AudioWorker, AJobThatHangsCostsOnlyTheDeadline) {
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto started = std::chrono::steady_clock::now();
  {
    desktop::AudioWorker worker;
    EXPECT_FALSE(worker.run(
        [release] {
          while (!*release) std::this_thread::sleep_for(1ms);
        },
        100ms));
    EXPECT_TRUE(worker.busy());
    EXPECT_FALSE(worker.start([] {})) << "one job at a time";
    EXPECT_FALSE(worker.wait_idle(10ms));
  }  // destroyed while its job still runs: the thread is left behind
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  *release = true;  // the left-behind thread ends on its own
}

}  // namespace

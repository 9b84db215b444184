// One thread that runs SDL's audio calls (open, close, restart), which can
// block for as long as an audio server hangs, so that the thread running the
// program only ever waits for them with a deadline.
//
// The thread starts with the first job. A job that never returns keeps the thread; the object can still be
// destroyed (the thread is then left behind, holding what its job captured).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace desktop {

class AudioWorker {
 public:
  using Job = std::function<void()>;

  AudioWorker();
  ~AudioWorker();
  AudioWorker(const AudioWorker&) = delete;
  AudioWorker& operator=(const AudioWorker&) = delete;

  // Starts a job; false while the previous one still runs.
  bool start(Job job);
  // Waits until no job runs, at most the timeout; true when idle.
  bool wait_idle(std::chrono::milliseconds timeout);
  bool busy() const;
  // start() and wait_idle() in one: true when the job ran to its end in time.
  bool run(Job job, std::chrono::milliseconds timeout) { return start(std::move(job)) && wait_idle(timeout); }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    Job job;
    bool running = false;
    bool stop = false;
  };
  static void serve(std::shared_ptr<State> state);
  static void serve_jobs(State& state);

  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::thread thread_;
};

}  // namespace desktop

#include "machines/desktop/audio_worker.h"

#include <SDL.h>
#include <signal.h>

#include <system_error>
#include <utility>

namespace desktop {

AudioWorker::AudioWorker() = default;

AudioWorker::~AudioWorker() {
  bool running = false;
  {
    std::lock_guard lock(state_->mutex);
    state_->stop = true;
    running = state_->running;
  }
  state_->changed.notify_all();
  if (!thread_.joinable()) return;
  if (running)
    thread_.detach();
  else
    thread_.join();
}

void AudioWorker::serve(std::shared_ptr<State> state) {
  // Signals belong to the thread that runs the program.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  serve_jobs(*state);
  SDL_TLSCleanup();  // what SDL keeps for this thread (its error text)
}

void AudioWorker::serve_jobs(State& state) {
  std::unique_lock lock(state.mutex);
  for (;;) {
    state.changed.wait(lock, [&] { return state.stop || state.job; });
    if (!state.job) return;
    Job job = std::move(state.job);
    state.job = nullptr;
    lock.unlock();
    job();
    job = nullptr;  // what the job captured goes before the job is reported done
    lock.lock();
    state.running = false;
    state.changed.notify_all();
    if (state.stop) return;
  }
}

bool AudioWorker::start(Job job) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->running || state_->stop) return false;
    // The thread comes with the first job: none where SDL's audio is never used.
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread(&AudioWorker::serve, state_);
      } catch (const std::system_error&) {
        return false;
      }
    }
    state_->running = true;
    state_->job = std::move(job);
  }
  state_->changed.notify_all();
  return true;
}

bool AudioWorker::wait_idle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, timeout, [&] { return !state_->running; });
}

bool AudioWorker::busy() const {
  std::lock_guard lock(state_->mutex);
  return state_->running;
}

}  // namespace desktop

/*
 * Puts a bounded queue and one thread between a caller and another Writer. add_frame and add_audio
 * copy their data into a Job and push it; the worker takes jobs in order and runs them on
 * `inner_`. The mutex guards the queue, the stop flag and the failure text. The first failure ends
 * the worker, and later calls return its text. finish() lets the queue drain and joins the worker
 * before it touches `inner_` itself.
 */
#include "machines/video/background_writer.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace video {

namespace {

constexpr std::size_t max_waiting = 8;  // jobs; a frame is 300 KB
constexpr std::size_t screen_bytes = static_cast<std::size_t>(machine::screen_width) * machine::screen_height;

struct Job {
  enum class Kind { frame, audio } kind = Kind::frame;
  std::vector<uint8_t> pixels;
  uint8_t colours[16][3] = {};
  int64_t slot = 0;
  std::vector<float> samples;
  std::size_t frames = 0;
};

class BackgroundWriter : public Writer {
 public:
  BackgroundWriter(std::unique_ptr<Writer> inner, int channels)
      : inner_(std::move(inner)),
        channels_(static_cast<std::size_t>(channels)),
        worker_([this] { work(); }) {}

  // Without finish() the queued jobs are still run before the join returns.
  ~BackgroundWriter() override {
    stop();
    if (worker_.joinable()) worker_.join();
  }

  bool add_frame(const machine::FrameView& frame, int64_t slot, std::string& error) override {
    Job job;
    job.pixels.assign(frame.pixels, frame.pixels + screen_bytes);
    std::memcpy(job.colours, frame.colours, sizeof job.colours);
    job.slot = slot;
    return push(std::move(job), error);
  }

  bool add_audio(const float* samples, std::size_t frames, std::string& error) override {
    Job job;
    job.kind = Job::Kind::audio;
    job.samples.assign(samples, samples + frames * channels_);
    job.frames = frames;
    return push(std::move(job), error);
  }

  bool finish(std::string& error) override {
    stop();
    if (worker_.joinable()) worker_.join();
    // The worker was the only writer of this text and has been joined, so no lock is needed.
    if (!failure_.empty()) {
      error = failure_;
      return false;
    }
    return inner_->finish(error);
  }

 private:
  bool push(Job job, std::string& error) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Blocks while eight jobs wait. A failure also wakes it, since a worker that has ended would
    // free no more room.
    room_.wait(lock, [&] { return jobs_.size() < max_waiting || !failure_.empty(); });
    if (!failure_.empty()) {
      error = failure_;
      return false;
    }
    jobs_.push_back(std::move(job));
    ready_.notify_one();
    return true;
  }

  void stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    ready_.notify_one();
  }

  void work() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return !jobs_.empty() || stopping_; });
        // Stopping alone does not end the loop: the queue is emptied first, so frames added before
        // stop() still reach `inner_`.
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        room_.notify_one();
      }
      // The job runs without the lock, so callers can queue more while an encode is under way.
      std::string error;
      if (!run(job, error)) {
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = error;
        jobs_.clear();
        room_.notify_all();
        return;
      }
    }
  }

  bool run(Job& job, std::string& error) {
    if (job.kind == Job::Kind::audio) return inner_->add_audio(job.samples.data(), job.frames, error);
    machine::FrameView view;
    view.pixels = job.pixels.data();
    std::memcpy(view.colours, job.colours, sizeof view.colours);
    return inner_->add_frame(view, job.slot, error);
  }

  std::unique_ptr<Writer> inner_;
  std::size_t channels_;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::string failure_;  // set by the worker
  // Declared last so that the other members are built before work() starts using them.
  std::thread worker_;
};

}  // namespace

std::unique_ptr<Writer> in_background(std::unique_ptr<Writer> inner, int channels) {
  return std::make_unique<BackgroundWriter>(std::move(inner), channels);
}

}  // namespace video

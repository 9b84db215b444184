// The table tormeld-sim loads from its video module.
#include <memory>

#include "machines/sim/video/video_plan.h"
#include "machines/sim/video/video_recorder.h"
#include "machines/sim/video_module.h"

namespace sim {

// One run's video, passed through the module's table as a plain pointer. The recorder is null
// until open() succeeds.
class VideoJob {
 public:
  VideoPlan plan;
  std::unique_ptr<VideoRecorder> recorder;
};

namespace {

VideoJob* prepare(const Options& options, const std::filesystem::path& start_dir, PreparedRun& run,
                  std::string& error) {
  auto job = std::make_unique<VideoJob>();
  if (!prepare_video(options, start_dir, run, job->plan, error)) return nullptr;
  // From here the caller owns the job and must hand it to destroy(); on failure it is freed here.
  return job.release();
}

bool open(VideoJob* job, std::string& error) {
  job->recorder = VideoRecorder::open(job->plan, error);
  return job->recorder != nullptr;
}

// The job keeps ownership, so the pointer must not be used after destroy().
FrameRecorder* recorder(VideoJob* job) { return job->recorder.get(); }

// Needs a successful open() first; abandon(), by contrast, also accepts a job that has no
// recorder.
bool finish(VideoJob* job, std::string& error) { return job->recorder->finish(error); }

void abandon(VideoJob* job) {
  if (job->recorder) job->recorder->abandon();
}

void destroy(VideoJob* job) { delete job; }

constexpr VideoModule module = {video_module_version, prepare, open, recorder, finish, abandon, destroy};

}  // namespace

}  // namespace sim

// C linkage keeps the symbol's name plain, so it can be looked up by that name in the loaded
// module.
extern "C" __attribute__((visibility("default"))) const sim::VideoModule* tormeld_sim_video_module() {
  return &sim::module;
}

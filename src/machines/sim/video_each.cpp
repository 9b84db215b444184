/*
 * Makes one video per sound file by running this same program once for each input, several at a
 * time. The options are checked first, including that no two inputs lead to the same output. Each
 * child's messages go to a temporary file and are printed only if its run fails, so parallel runs
 * do not mix their text. A summary and the exit status cover the whole batch.
 */
#include "machines/sim/video_each.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "machines/common/quoted.h"

extern char** environ;

namespace sim {

using common::quoted;

namespace fs = std::filesystem;

namespace {

// The error text in check_video_each names the same types; keep the two in step.
constexpr const char* types[] = {"mp4", "webm", "mkv", "gif"};

// Only the stem of the input is used: music/song.wav becomes song.mp4 in the output folder. Inputs
// from different folders can therefore clash.
fs::path output_for(const Options& o, const std::string& input) {
  return fs::path(o.video_each) / (fs::path(input).stem().string() + "." + o.video_each_type);
}

struct Job {
  std::string input;
  fs::path output;
  pid_t pid = -1;
  std::FILE* messages = nullptr;  // the run's standard error, kept until it ends
};

bool start(const Options& o, Job& job) {
  std::vector<std::string> args = {"tormeld-sim"};
  args.insert(args.end(), o.passed.begin(), o.passed.end());
  args.insert(args.end(), {"--mic", job.input, "--video", job.output.string()});
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must not change or go away before
  // posix_spawn returns.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  job.messages = std::tmpfile();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // Without a temporary file the child keeps this process's standard error and writes there
  // directly.
  if (job.messages != nullptr) posix_spawn_file_actions_adddup2(&actions, fileno(job.messages), 2);
  const int failed = posix_spawn(&job.pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns an error number, not -1, when it fails.
  return failed == 0;
}

// Closes the file as well, so it may be called once per job.
void report(const Job& job) {
  if (job.messages == nullptr) return;
  // The child wrote through the same open file, so the shared position stands at the end of its
  // text.
  std::rewind(job.messages);
  char line[4096];
  while (std::fgets(line, sizeof line, job.messages) != nullptr)
    std::fprintf(stderr, "%s: %s", sim::quoted(job.input).c_str(), line);
  std::fclose(job.messages);
}

}  // namespace

bool check_video_each(const Options& o, std::string& error) {
  std::error_code ec;
  if (!fs::is_directory(o.video_each, ec)) {
    error = "--video-each " + sim::quoted(o.video_each) + " is not an existing folder";
    return false;
  }
  if (std::find(std::begin(types), std::end(types), o.video_each_type) == std::end(types)) {
    error = "--video-each-type must be mp4, webm, mkv or gif, not " + sim::quoted(o.video_each_type);
    return false;
  }
  if (o.inputs.empty()) {
    error = "--video-each needs sound files after the options";
    return false;
  }
  if (!o.video.file.empty() || o.mic != "demo" || !o.trace.empty() || !o.pclog.empty() || !o.shots.empty() ||
      o.window) {
    error =
        "--video-each makes each run's --mic and --video; --trace, --pclog, --shot and --window are for one "
        "run";
    return false;
  }
  std::set<fs::path> outputs;
  for (const std::string& input : o.inputs) {
    // Paths are made absolute and normalised so that equal outputs compare equal. With type mp4,
    // a/x.wav and b/x.flac both give x.mp4 and are refused.
    if (!outputs.insert(fs::absolute(output_for(o, input), ec).lexically_normal()).second) {
      error = "--video-each: two files would make " + sim::quoted(output_for(o, input).string());
      return false;
    }
  }
  return true;
}

int run_video_each(const Options& o) {
  // hardware_concurrency() may return 0 when the number is unknown; one run at a time is the
  // least.
  const std::size_t at_once =
      std::max<std::size_t>(1, std::min<std::size_t>(o.inputs.size(), std::thread::hardware_concurrency()));
  std::vector<Job> jobs;
  // All jobs are added before the first starts, because the map below keeps pointers into this
  // vector and growth would invalidate them.
  for (const std::string& input : o.inputs) jobs.push_back({input, output_for(o, input)});
  std::map<pid_t, Job*> running;
  std::size_t next = 0, written = 0;
  std::vector<std::string> failed;
  while (next < jobs.size() || !running.empty()) {
    // Fills the free places first, then waits for one child to end, so a new run starts as soon as
    // a place is free.
    while (next < jobs.size() && running.size() < at_once) {
      Job& job = jobs[next++];
      if (start(o, job)) {
        running[job.pid] = &job;
      } else {
        report(job);
        failed.push_back(job.input);
      }
    }
    int status = 0;
    const pid_t done = ::waitpid(-1, &status, 0);
    if (done < 0) break;
    auto it = running.find(done);
    // A child that was not started here is collected and ignored.
    if (it == running.end()) continue;
    Job& job = *it->second;
    running.erase(it);
    // A child ended by a signal counts as failed, just like one with a non-zero status.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      ++written;
      std::fclose(job.messages);
    } else {
      report(job);
      failed.push_back(job.input);
    }
  }
  std::string summary = "tormeld-sim: " + std::to_string(written) + " of " + std::to_string(jobs.size()) +
                        " videos written in " + o.video_each;
  if (!failed.empty()) {
    summary += "; failed:";
    for (const std::string& f : failed) summary += " " + sim::quoted(f);
  }
  std::fprintf(stderr, "%s\n", summary.c_str());
  // One failed input is enough for status 1, even though the other videos were written.
  return failed.empty() ? 0 : 1;
}

}  // namespace sim

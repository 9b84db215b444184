/*
 * Turns the video options into a plan and adjusts the run's length to match. The place and the
 * settings are checked first, then a sound file is decoded to learn its format and length, and
 * last the clip is cut from the run. Each step relies on what earlier ones put into the plan, and
 * the first failure ends the work with its reason in the error string.
 */
#include "machines/sim/video/video_plan.h"

#include <cmath>
#include <vector>

#include "machines/common/quoted.h"
#include "machines/sim/file_clash.h"
#include "machines/sources/decoder.h"

namespace sim {

using common::quoted;

namespace fs = std::filesystem;

namespace {

// Only the folder must exist already; the file itself may or may not. A status that cannot be read
// counts as not being a folder, because the error code is passed in and then ignored.
bool check_place(const Options& o, const fs::path& path, std::string& error) {
  std::error_code ec;
  fs::path parent = path.parent_path();
  if (!parent.empty() && !fs::is_directory(parent, ec)) {
    error = "--video '" + o.video.file + "': folder '" + parent.string() + "' does not exist";
    return false;
  }
  if (fs::is_directory(path, ec)) {
    error = "--video '" + o.video.file + "' is a folder";
    return false;
  }
  return true;  // clashes with other files: prepare_run
}

// The container must be set in the settings beforehand, since the default scale and the checks on
// quality, preset and chroma depend on it. An explicit fit takes the place of any scale.
bool check_settings(const VideoOptions& v, video::Settings& s, std::string& error) {
  if (v.fit) {
    auto placement = video::fitted(v.fit->first, v.fit->second);
    if (!placement) {
      error = "--video-fit needs an even width and height of at least 640x480 and at most " +
              std::to_string(video::max_width) + "x" + std::to_string(video::max_height);
      return false;
    }
    s.placement = *placement;
  } else {
    s.placement = video::scaled(v.scale.value_or(s.container == video::Container::gif ? 1 : 2));
  }
  if (v.quality && !video::check_quality(s.container, *v.quality, error)) return false;
  if (!v.preset.empty() && !video::check_preset(s.container, v.preset, error)) {
    // The message ends with the value as given: shown escaped.
    const std::string raw = "'" + v.preset + "'";
    if (error.size() >= raw.size() && error.compare(error.size() - raw.size(), raw.size(), raw) == 0)
      error.replace(error.size() - raw.size(), raw.size(), sim::quoted(v.preset));
    return false;
  }
  if (s.container == video::Container::gif && !s.placement.whole()) {
    error = "--video-fit for a .gif needs a size that the screen fills at a whole scale (such as 1280x960)";
    return false;
  }
  if (v.full_chroma && (s.container == video::Container::mkv || s.container == video::Container::gif)) {
    error = "--video-chroma is for .mp4 and .webm";
    return false;
  }
  s.full_chroma = v.full_chroma;
  // Without a given rate, the one already in the settings stays.
  if (v.fps) {
    s.rate_num = v.fps->first;
    s.rate_den = v.fps->second;
  }
  // -1 stands for a quality that was not given; check_quality above sees given values only.
  s.quality = v.quality.value_or(-1);
  s.preset = v.preset;
  s.threads = v.threads;
  return true;
}

// The file's rate, channels and depth, and how many frames it really holds
// (a header may claim more or fewer).
bool read_sound_info(const std::string& file, const std::string& shown, video::AudioInput& input,
                     uint64_t& frames, std::string& error) {
  std::string why;
  auto sound = sources::open_decoder(file, why);
  if (!sound) {
    error = "--video: cannot read sound file " + sim::quoted(shown) + ": " + why;
    return false;
  }
  const sources::SoundInfo& info = sound->info();
  input.rate = info.rate;
  input.channels = info.channels;
  input.bits = info.bits;
  std::vector<float> scratch(static_cast<std::size_t>(info.channels) * 8192);
  frames = 0;
  // Decodes the whole file just to count its frames. This uses up the decoder, so the recorder
  // opens one of its own.
  for (std::size_t got; (got = sound->read(scratch.data(), 8192)) > 0;) frames += got;
  return true;
}

// --video-start and --video-duration in whole blocks, from the block that
// begins at or after the start; the run ends after the clip's last frame
// (frame k + 1 shows block k).
bool clip(const VideoOptions& v, VideoPlan& plan, PreparedRun& run, std::string& error) {
  constexpr double blocks_a_second = 22050.0 / block_samples;
  // The small subtraction keeps a start that falls on a block boundary from being pushed one block
  // on by floating-point error.
  if (v.start_s) plan.first_block = static_cast<uint64_t>(std::ceil(*v.start_s * blocks_a_second - 1e-6));
  if (plan.total_frames && plan.first_block >= *plan.total_frames) {
    error =
        "--video-start is at or after the end of the run (frame " + std::to_string(*plan.total_frames) + ")";
    return false;
  }
  if (v.duration_s) {
    const auto blocks = static_cast<uint64_t>(std::ceil(*v.duration_s * blocks_a_second - 1e-6));
    // Even a duration close to zero gives one block, so the clip is not empty.
    plan.end_block = plan.first_block + std::max<uint64_t>(1, blocks);
  }
  uint64_t end = plan.end_block.value_or(plan.total_frames.value_or(0));
  if (plan.total_frames && end > *plan.total_frames) end = *plan.total_frames;
  // Zero means that neither a run length nor a duration is known. A late start then moves the
  // run's end back, so that default_frames blocks still follow it.
  if (end == 0) {
    if (plan.first_block > 0 && !run.setup.frames) run.setup.frames = plan.first_block + default_frames;
    return true;
  }
  // A shorter limit already set for the run is kept.
  if (!run.setup.frames || *run.setup.frames > end) run.setup.frames = end;
  plan.total_frames = end - plan.first_block;
  return true;
}

}  // namespace

bool prepare_video(const Options& options, const fs::path& start_dir, PreparedRun& run, VideoPlan& plan,
                   std::string& error) {
  const VideoOptions& v = options.video;
  if (v.file.empty()) {
    // Without a file name the plan's path stays empty, which means no video; that is an error only
    // if some other video option was given.
    if (v.any_setting) error = "the --video-* options need --video FILE";
    return !v.any_setting;
  }
  auto container = video::container_for(v.file);
  if (!container) {
    error = "--video '" + v.file + "': the name must end in .mp4, .webm, .mkv or .gif";
    return false;
  }
  plan.settings.container = *container;
  fs::path path = absolute_from(start_dir, v.file);
  if (!check_place(options, path, error) || !check_settings(v, plan.settings, error)) return false;

  plan.audio = v.audio;
  video::AudioInput fed{22050, 1, 16};
  bool from_file = !sources::names_generator(options.mic);
  uint64_t file_frames = 0;
  video::AudioInput input = fed;
  if (from_file) {
    // An input that can be read once is taken from its copy, because it is read here and again by
    // the recorder.
    std::string mic = run.mic_spool ? run.mic_spool->path() : absolute_from(start_dir, options.mic).string();
    if (!read_sound_info(mic, options.mic, input, file_frames, error)) return false;
    // A file without samples is silence, as for the analysis: the usual
    // rules set the run's length, the sound track is the input heard.
    if (file_frames == 0) {
      from_file = false;
      input = fed;
    }
    if (from_file && v.audio == VideoAudio::original) plan.sound_file = mic;
  }
  // An empty sound_file with a track wanted means that the track is made of the fed samples, hence
  // their format.
  if (v.audio == VideoAudio::none || plan.settings.container == video::Container::gif)
    plan.settings.audio = {};
  else
    plan.settings.audio = plan.sound_file.empty() ? fed : input;

  if (options.frames) {
    plan.total_frames = options.frames;
  } else if (from_file) {
    // ceil(frames * 22050 / rate / 512): the last block may be partly silence.
    uint64_t per_block = static_cast<uint64_t>(input.rate) * block_samples;
    plan.total_frames = (file_frames * 22050 + per_block - 1) / per_block;
    run.setup.frames = plan.total_frames;
  }
  if (!clip(v, plan, run, error)) return false;
  plan.path = path.string();
  return true;
}

}  // namespace sim

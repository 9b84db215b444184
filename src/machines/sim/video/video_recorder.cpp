/*
 * Places frames and sound on one time line that begins at the clip's first block. Frames go
 * straight to the writer when the video has one picture per block; at other rates the last frame
 * is held and repeated for the slots it covers. Each frame taken also moves the sound track on to
 * the end of its block, from the sound file or from the fed samples. The first error is kept and
 * reported by finish(), since the frame and sample calls return nothing.
 */
#include "machines/sim/video/video_recorder.h"

#include <algorithm>
#include <cmath>

#include "machines/common/quoted.h"
#include "machines/video/background_writer.h"

namespace sim {

namespace {
constexpr uint64_t fed_rate = 22050;
constexpr std::size_t read_frames = 4096;
}  // namespace

std::unique_ptr<VideoRecorder> VideoRecorder::open(const VideoPlan& plan, std::string& error) {
  // The sound file is opened before the writer, so an unreadable one is reported before the video
  // is touched.
  std::unique_ptr<sources::Decoder> sound;
  if (!plan.sound_file.empty() && plan.settings.audio.channels > 0) {
    std::string why;
    sound = sources::open_decoder(plan.sound_file, why);
    if (!sound) {
      error = "--video: cannot read sound file " + common::quoted(plan.sound_file) + ": " + why;
      return nullptr;
    }
  }
  std::string reason;
  auto writer = video::Writer::open(plan.path, plan.settings, reason);
  if (!writer) {
    error = "--video '" + plan.path + "': " + reason;
    return nullptr;
  }
  writer = video::in_background(std::move(writer), std::max(plan.settings.audio.channels, 1));
  return std::unique_ptr<VideoRecorder>(new VideoRecorder(plan, std::move(writer), std::move(sound)));
}

std::unique_ptr<VideoRecorder> VideoRecorder::over(const VideoPlan& plan,
                                                   std::unique_ptr<video::Writer> writer) {
  return std::unique_ptr<VideoRecorder>(new VideoRecorder(plan, std::move(writer), nullptr));
}

VideoRecorder::VideoRecorder(const VideoPlan& plan, std::unique_ptr<video::Writer> writer,
                             std::unique_ptr<sources::Decoder> sound)
    : plan_(plan), writer_(std::move(writer)), sound_(std::move(sound)), progress_(plan.total_frames) {}

VideoRecorder::~VideoRecorder() = default;

void VideoRecorder::fail(const std::string& error) {
  // Later errors are dropped, as they may only follow from the first.
  if (error_.empty()) error_ = "--video '" + plan_.path + "': " + error;
}

void VideoRecorder::frame(const machine::FrameReport&, const machine::FrameView& view, uint64_t block) {
  if (!error_.empty() || block < plan_.first_block || (plan_.end_block && block >= *plan_.end_block)) return;
  std::string error;
  if (native_rate()) {
    // The picture's index is its block's distance from the clip's start, so skipped blocks leave a
    // gap in the indices and later frames keep their time.
    if (!writer_->add_frame(view, static_cast<int64_t>(block - plan_.first_block), error)) return fail(error);
  } else {
    if (!held_) hold(view);  // the first frame also stands for the time before it
    // The old frame must fill its slots before the new one replaces it.
    frames_until(block);
    hold(view);
  }
  ++frames_;
  end_block_ = block + 1;
  sound_until(end_block_);
  progress_.update(frames_, static_cast<double>((end_block_ - plan_.first_block) * block_samples) / fed_rate);
}

// Compares the rate with 22050 / block_samples by cross-multiplication, so no rounding is
// involved. With 512 samples a block, 11025/256 matches.
bool VideoRecorder::native_rate() const {
  const video::Settings& s = plan_.settings;
  return uint64_t(s.rate_num) * block_samples == uint64_t(s.rate_den) * fed_rate;
}

// Copies the pixels, because the frame is written during later calls. The change hints are reset
// to the whole screen: frames may be repeated or passed over here, so the last picture written
// need not be the one the hints compare with.
void VideoRecorder::hold(const machine::FrameView& view) {
  held_pixels_.assign(view.pixels, view.pixels + machine::screen_width * machine::screen_height);
  held_ = view;
  held_->pixels = held_pixels_.data();
  held_->kept_packed = nullptr;
  held_->kept_is_previous = false;
  held_->changed_top = 0;
  held_->changed_bottom = machine::screen_height;
}

// Slot j is shown from j * den / num s on, while the block that began last is
// heard: the held frame fills every slot that starts before `block_end` begins.
void VideoRecorder::frames_until(uint64_t block_end) {
  const uint64_t num = uint64_t(plan_.settings.rate_num), den = uint64_t(plan_.settings.rate_den);
  // Both sides of the time comparison are multiplied by num * fed_rate to stay in integers. At 30
  // frames a second and two blocks of 512 samples, the bound is 30720: slots 0 and 1 (0 and 22050)
  // are filled, slot 2 (44100) waits.
  const uint64_t end = (block_end - plan_.first_block) * block_samples * num;
  std::string error;
  while (error_.empty() && next_slot_ * den * fed_rate < end) {
    if (!writer_->add_frame(*held_, static_cast<int64_t>(next_slot_), error)) return fail(error);
    ++next_slot_;
  }
}

void VideoRecorder::fed(const int16_t* mic, const int16_t* aux, std::size_t n) {
  if (plan_.settings.audio.channels == 0 || sound_ != nullptr || !error_.empty()) return;
  bool mix = plan_.audio == VideoAudio::analysed;
  // Samples before the clip are not kept.
  const uint64_t skip = plan_.first_block * block_samples;
  // How many samples of this batch lie before the clip. With a clip starting at sample 22528,
  // 22000 seen and 1000 arriving, the first 528 are dropped.
  const std::size_t before =
      fed_seen_ >= skip ? 0 : static_cast<std::size_t>(std::min<uint64_t>(n, skip - fed_seen_));
  fed_seen_ += n;
  for (std::size_t i = before; i < n; ++i) {
    // The sum of two 16-bit samples can leave their range, so it is clamped before scaling to
    // floats from -1 to just under 1.
    int v = mic[i] + (mix ? aux[i] : 0);
    fed_.push_back(static_cast<float>(std::clamp(v, -32768, 32767)) / 32768.0f);
  }
  // Every later frame shows a block after these samples: the track stays in step.
  if (fed_.size() > max_held_samples) send_fed(fed_.size());
}

void VideoRecorder::sound_until(uint64_t block_end) {
  if (plan_.settings.audio.channels == 0) return;
  if (sound_ != nullptr)
    file_sound_until(block_end * block_samples * static_cast<uint64_t>(plan_.settings.audio.rate) / fed_rate);
  else
    fed_sound_until((block_end - plan_.first_block) * block_samples);
}

void VideoRecorder::file_sound_until(uint64_t frame_end) {
  const int channels = plan_.settings.audio.channels;
  buffer_.resize(read_frames * static_cast<std::size_t>(channels));
  // The clip's first sample: the one heard when its first block begins.
  const uint64_t skip =
      plan_.first_block * block_samples * static_cast<uint64_t>(plan_.settings.audio.rate) / fed_rate;
  // file_sent_ is a position in the file, so it includes the part skipped.
  if (file_sent_ < skip && sound_->seek(skip)) file_sent_ = skip;
  while (!file_ended_ && file_sent_ < skip) {  // a file that cannot seek: read up to it
    const auto want = static_cast<std::size_t>(std::min<uint64_t>(read_frames, skip - file_sent_));
    const std::size_t got = sound_->read(buffer_.data(), want);
    if (got == 0) file_ended_ = true;
    file_sent_ += got;
  }
  while (!file_ended_ && file_sent_ < frame_end) {
    const auto want = static_cast<std::size_t>(std::min<uint64_t>(read_frames, frame_end - file_sent_));
    const std::size_t got = sound_->read(buffer_.data(), want);
    if (got == 0) {
      file_ended_ = true;
      return;
    }
    // As the analysis reads them: a sample that is no number is silence.
    std::replace_if(
        buffer_.begin(),
        buffer_.begin() + static_cast<std::ptrdiff_t>(got * static_cast<std::size_t>(channels)),
        [](float v) { return !std::isfinite(v); }, 0.0f);
    std::string error;
    if (!writer_->add_audio(buffer_.data(), got, error)) return fail(error);
    file_sent_ += got;
  }
}

void VideoRecorder::fed_sound_until(uint64_t sample_end) {
  // During a pause fed() may have sent samples ahead of the frames; this return also keeps the
  // subtraction below from wrapping.
  if (sample_end <= fed_sent_) return;
  send_fed(static_cast<std::size_t>(std::min<uint64_t>(sample_end - fed_sent_, fed_.size())));
}

void VideoRecorder::send_fed(std::size_t n) {
  std::string error;
  if (!writer_->add_audio(fed_.data(), n, error)) return fail(error);
  // Samples leave the buffer only after the writer has taken them.
  fed_.erase(fed_.begin(), fed_.begin() + static_cast<std::ptrdiff_t>(n));
  fed_sent_ += n;
}

// Drops the writer without finishing it. No frame may be passed in afterwards.
void VideoRecorder::abandon() { writer_.reset(); }

bool VideoRecorder::finish(std::string& error) {
  progress_.end();
  if (frames_ == 0 && error_.empty()) {
    abandon();
    fail("the run ended before its first frame; no video written");
  } else if (error_.empty()) {
    // The last held frame has no successor to push it out, so its remaining slots are filled here,
    // up to the end of its block.
    if (held_) frames_until(end_block_);
    sound_until(end_block_);
    std::string reason;
    // Checked again, since the two calls above may have failed.
    if (error_.empty() && !writer_->finish(reason)) fail(reason);
  }
  if (!error_.empty()) abandon();
  error = error_;
  return error_.empty();
}

}  // namespace sim

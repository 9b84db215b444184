/*
 * Decodes a file's sound track with FFmpeg and hands it out as interleaved floats at one rate and
 * channel count. read() empties pending_ and calls fill() for more; fill() takes frames from the
 * codec, feed() gives it packets, and convert() sends each frame through the resampler into
 * pending_. start() builds this state for open() and again for seek(0). At the end of the file the
 * codec is flushed first and the resampler after it, and ended_ then stops further decoding.
 */
#include "machines/sources/av/av_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <memory>
#include <vector>

namespace sources {

namespace {

// More than any sound file has; a file claiming more is refused.
constexpr int max_channels = 64;
// Interleaved values one decoded frame may give at most.
constexpr int64_t max_frame_values = int64_t{1} << 22;

std::string av_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// FFmpeg's free functions take the address of a pointer and set it to null; here that is the
// deleter's own copy.
struct FormatClose {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwrFree {
  void operator()(SwrContext* s) const { swr_free(&s); }
};

class AvDecoder : public Decoder {
 public:
  AvDecoder() = default;
  ~AvDecoder() override { av_channel_layout_uninit(&in_layout_); }
  AvDecoder(const AvDecoder&) = delete;
  AvDecoder& operator=(const AvDecoder&) = delete;

  // False with a reason; `recognised` once the file has a sound track.
  bool open(const std::string& path, std::string& error, bool& recognised) {
    path_ = path;
    if (!start(error, recognised)) return false;
    // The first frames show at once whether the track can be decoded at all.
    if (!fill() && !error_.empty()) {
      // Only a noted error fails the opening. A track that ends with neither frames nor an error
      // still opens, and read() then gives 0.
      error = error_;
      return false;
    }
    return true;
  }

  std::size_t read(float* out, std::size_t frames) override {
    const auto channels = static_cast<std::size_t>(info_.channels);
    std::size_t done = 0;
    while (done < frames) {
      if (pending_pos_ == pending_.size() && !fill()) break;
      // Counted in values, not frames. With stereo, 100 frames wanted, 30 done and 64 values
      // pending, this takes min(140, 64) = 64 values, which is 32 frames.
      const std::size_t take = std::min((frames - done) * channels, pending_.size() - pending_pos_);
      std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pending_pos_), take, out + done * channels);
      pending_pos_ += take;
      done += take / channels;
    }
    return done;
  }

  std::size_t read_pcm16(int16_t*, std::size_t) override { return 0; }  // never pcm16

  // From the start again by opening the file anew: exact whatever the format's
  // seeking does with start padding. Other frames are reached by reading.
  bool seek(uint64_t frame) override {
    if (frame != 0) return false;
    std::string error;
    bool recognised = false;
    // start() overwrites info_, and the caller may already rely on the old rate and channel count.
    // If they differ or the file cannot be reopened, the old info is put back and ended_ is set,
    // so that later reads give 0 instead of using a half-built decoder.
    const SoundInfo before = info_;
    if (!start(error, recognised) || info_.rate != before.rate || info_.channels != before.channels) {
      info_ = before;
      ended_ = true;
      pending_.clear();
      pending_pos_ = 0;
      return false;
    }
    return true;
  }

  std::string error() const override { return error_; }

 private:
  bool fail(std::string& error, const std::string& why) {
    error = why;
    return false;
  }

  bool start(std::string& error, bool& recognised) {
    // Everything from an earlier pass is dropped before the file is opened again. With swr_ empty,
    // the first frame makes convert() build a new resampler.
    format_.reset();
    codec_.reset();
    swr_.reset();
    pending_.clear();
    pending_pos_ = 0;
    draining_ = ended_ = decoded_any_ = false;
    damaged_ = 0;
    error_.clear();
    AVFormatContext* format = nullptr;
    if (int code = avformat_open_input(&format, path_.c_str(), nullptr, nullptr); code < 0)
      return fail(error, av_text(code));
    // Ownership is taken only after success, because avformat_open_input frees the context itself
    // when it fails.
    format_.reset(format);
    if (int code = avformat_find_stream_info(format, nullptr); code < 0) return fail(error, av_text(code));
    const AVCodec* codec = nullptr;
    stream_ = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream_ < 0) return fail(error, "no sound track");
    // From here on open_decoder reports this reader's reason for a failure; before it,
    // libsndfile's.
    recognised = true;
    const AVCodecParameters* par = format->streams[stream_]->codecpar;
    if (codec == nullptr)
      return fail(error, std::string("no decoder for ") + avcodec_get_name(par->codec_id));
    // The demuxer can then skip the other streams, such as the picture of a video file.
    for (unsigned i = 0; i < format->nb_streams; ++i)
      if (static_cast<int>(i) != stream_) format->streams[i]->discard = AVDISCARD_ALL;
    codec_.reset(avcodec_alloc_context3(codec));
    if (!codec_ || avcodec_parameters_to_context(codec_.get(), par) < 0)
      return fail(error, "cannot set up the decoder");
    codec_->thread_count = 1;
    if (int code = avcodec_open2(codec_.get(), codec, nullptr); code < 0)
      return fail(error, "cannot open the " + std::string(codec->name) + " decoder: " + av_text(code));
    // Read from the opened codec, since opening it may set values that differ from the
    // container's.
    const int channels = codec_->ch_layout.nb_channels;
    if (codec_->sample_rate < 1 || channels < 1) return fail(error, "no audio channels");
    if (channels > max_channels) return fail(error, std::to_string(channels) + " channels are too many");
    info_.rate = codec_->sample_rate;
    info_.channels = channels;
    info_.pcm16 = false;
    const AVCodecDescriptor* about = avcodec_descriptor_get(par->codec_id);
    const bool lossless = about != nullptr && (about->props & AV_CODEC_PROP_LOSSLESS) != 0;
    const bool wide = par->bits_per_raw_sample > 16 || par->format == AV_SAMPLE_FMT_FLT ||
                      par->format == AV_SAMPLE_FMT_FLTP || par->format == AV_SAMPLE_FMT_S32 ||
                      par->format == AV_SAMPLE_FMT_S32P || par->format == AV_SAMPLE_FMT_DBL ||
                      par->format == AV_SAMPLE_FMT_DBLP;
    // Both conditions count: 24-bit FLAC gives 24, while AAC decoded to floats is wide but not
    // lossless and gives 16.
    info_.bits = lossless && wide ? 24 : 16;
    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!frame_ || !packet_) return fail(error, "out of memory");
    return true;
  }

  // Decodes until some frames are pending; false at the end of the track.
  bool fill() {
    pending_.clear();
    pending_pos_ = 0;
    // A frame may yield no values while the resampler holds them back, so the loop goes on until
    // something is pending or the track ends.
    while (pending_.empty() && !ended_) {
      int got = avcodec_receive_frame(codec_.get(), frame_.get());
      if (got == 0) {
        decoded_any_ = true;
        convert();
        av_frame_unref(frame_.get());
      } else if (got == AVERROR(EAGAIN)) {
        feed();
      } else if (got == AVERROR_INVALIDDATA) {
        ++damaged_;  // that packet is lost; the next one decodes
      } else {
        if (got != AVERROR_EOF) note(got);
        // The resampler's tail is added before ended_ is set, so this call can still return true;
        // the next one returns false.
        flush_resampler();
        ended_ = true;
      }
    }
    // Damaged packets count as an error only when not a single frame was decoded; otherwise the
    // gaps are passed over silently.
    if (ended_ && !decoded_any_ && damaged_ > 0) note(AVERROR_INVALIDDATA);
    return !pending_.empty();
  }

  // The next packet of the track to the decoder; at the end, the flush.
  void feed() {
    // The flush was already sent, so a codec still asking for input will get none. Without this
    // stop, fill() would loop forever.
    if (draining_) {
      ended_ = true;
      return;
    }
    for (;;) {
      int read = av_read_frame(format_.get(), packet_.get());
      if (read < 0) {
        // A read error is noted but otherwise treated like the end of the file, so frames still
        // inside the codec come out.
        if (read != AVERROR_EOF) note(read);
        draining_ = true;
        avcodec_send_packet(codec_.get(), nullptr);
        return;
      }
      const bool ours = packet_->stream_index == stream_;
      // Packets of other streams leave sent at 0 and fall through to the next turn of the loop.
      int sent = ours ? avcodec_send_packet(codec_.get(), packet_.get()) : 0;
      av_packet_unref(packet_.get());
      // A damaged packet is skipped, as players do; the rest still plays.
      if (ours && sent == 0) return;
      if (ours && sent == AVERROR_INVALIDDATA) ++damaged_;
      if (ours && sent != AVERROR_INVALIDDATA) {
        note(sent);
        draining_ = true;
        avcodec_send_packet(codec_.get(), nullptr);
        return;
      }
    }
  }

  void note(int code) {
    if (error_.empty()) error_ = av_text(code);
  }

  // The frame as interleaved floats at the track's rate and channel count
  // (a stream may change them in mid-track).
  void convert() {
    const AVFrame* f = frame_.get();
    if (f->nb_samples <= 0) return;
    if (!swr_ || f->format != in_format_ || f->sample_rate != in_rate_ ||
        av_channel_layout_compare(&f->ch_layout, &in_layout_) != 0) {
      if (!make_resampler(f)) {
        ended_ = true;
        return;
      }
    }
    // This is an upper bound that includes samples the resampler still holds. The limit of 4194304
    // values allows 2097152 stereo frames.
    const int room = swr_get_out_samples(swr_.get(), f->nb_samples);
    if (room < 0 || int64_t{room} * info_.channels > max_frame_values) {
      if (error_.empty()) error_ = "a decoded frame is too long";
      ended_ = true;
      return;
    }
    run_resampler(const_cast<const uint8_t**>(f->extended_data), f->nb_samples, room);
  }

  bool make_resampler(const AVFrame* f) {
    AVChannelLayout in = {}, out = {};
    if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || f->ch_layout.nb_channels < 1)
      av_channel_layout_default(&in, std::max(f->ch_layout.nb_channels, 1));
    else
      av_channel_layout_copy(&in, &f->ch_layout);
    // An equal channel count keeps the layout, so the channels are not remixed; otherwise the
    // sound is mixed to the default layout for the count given in info_.
    if (in.nb_channels == info_.channels)
      av_channel_layout_copy(&out, &in);
    else
      av_channel_layout_default(&out, info_.channels);
    SwrContext* swr = nullptr;
    int code = swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_FLT, info_.rate, &in,
                                   static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
    if (code >= 0) code = swr_init(swr);
    av_channel_layout_uninit(&out);
    av_channel_layout_uninit(&in_layout_);
    // The frame's own layout is kept, not the default put in place of an unspecified one.
    // Otherwise such frames would never compare equal in convert(), and each would rebuild the
    // resampler.
    av_channel_layout_copy(&in_layout_, &f->ch_layout);
    av_channel_layout_uninit(&in);
    if (code < 0) {
      swr_free(&swr);
      if (error_.empty()) error_ = "cannot convert the decoded sound: " + av_text(code);
      return false;
    }
    // swr_ is still the old resampler here, so its remaining samples land in pending_ ahead of the
    // frame that caused the change.
    flush_resampler();  // what the previous one still held
    swr_.reset(swr);
    in_format_ = f->format;
    in_rate_ = f->sample_rate;
    return true;
  }

  void run_resampler(const uint8_t** in, int count, int room) {
    const auto channels = static_cast<std::size_t>(info_.channels);
    const std::size_t had = pending_.size();
    // Grown to the upper bound for swr_convert to write into, then cut back to what was made; the
    // values before had, from a flush, stay.
    pending_.resize(had + static_cast<std::size_t>(room) * channels);
    uint8_t* out = reinterpret_cast<uint8_t*>(pending_.data() + had);
    int made = swr_convert(swr_.get(), &out, room, in, count);
    pending_.resize(had + static_cast<std::size_t>(std::max(made, 0)) * channels);
    if (made < 0 && error_.empty()) error_ = "cannot convert the decoded sound: " + av_text(made);
  }

  void flush_resampler() {
    if (!swr_) return;
    const int room = swr_get_out_samples(swr_.get(), 0);
    // Null input with a count of 0 asks swr_convert for what it has buffered.
    if (room > 0 && int64_t{room} * info_.channels <= max_frame_values) run_resampler(nullptr, 0, room);
  }

  std::string path_;
  std::unique_ptr<AVFormatContext, FormatClose> format_;
  std::unique_ptr<AVCodecContext, CodecFree> codec_;
  std::unique_ptr<AVFrame, FrameFree> frame_;
  std::unique_ptr<AVPacket, PacketFree> packet_;
  std::unique_ptr<SwrContext, SwrFree> swr_;
  int stream_ = -1;
  // Describe the frames swr_ was built for, and mean something only while swr_ is set.
  int in_format_ = -1, in_rate_ = 0;
  AVChannelLayout in_layout_ = {};
  std::vector<float> pending_;  // interleaved
  std::size_t pending_pos_ = 0;
  // draining_ means the codec was sent its flush, ended_ that fill() will decode no more, and
  // decoded_any_ that a frame came out since start().
  bool draining_ = false, ended_ = false, decoded_any_ = false;
  uint64_t damaged_ = 0;  // packets that could not be decoded
  std::string error_;     // the first read error
};

}  // namespace

// The caller owns the returned decoder; open_decoder puts it straight into a unique_ptr.
Decoder* open_av_decoder(const std::string& path, std::string& error, bool& recognised) {
  recognised = false;
  av_log_set_level(AV_LOG_QUIET);  // reasons come back as one line
  auto decoder = std::make_unique<AvDecoder>();
  if (!decoder->open(path, error, recognised)) return nullptr;
  return decoder.release();
}

}  // namespace sources

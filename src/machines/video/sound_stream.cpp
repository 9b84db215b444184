/*
 * Feeds interleaved float samples to an audio encoder. Input is converted by libswresample to the
 * encoder's rate, format and channel count, collected in a FIFO, and cut into frames of the size
 * the encoder takes. add leaves any remainder in the FIFO for the next call; flush must come last,
 * since it drains the resampler and the FIFO and then ends the encoder.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "machines/video/streams.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

namespace video {

namespace {

constexpr int opus_rate = 48000;
constexpr int fallback_rate = 48000;
constexpr int flac_top_rate = 655350;
constexpr int bits_per_channel_aac = 96'000;
constexpr int bits_per_channel_opus = 64'000;

bool supports_rate(const AVCodec* codec, int rate) {
  // A codec without a list states no restriction; a list ends with a zero.
  if (codec->supported_samplerates == nullptr) return true;
  for (const int* r = codec->supported_samplerates; *r != 0; ++r)
    if (*r == rate) return true;
  return false;
}

int output_rate(Container container, const AVCodec* codec, int rate) {
  if (container == Container::webm) return opus_rate;
  // A lossless track keeps its source rate up to this limit; above it the sound is resampled to
  // 48000.
  if (container == Container::mkv && rate > flac_top_rate) return fallback_rate;
  return supports_rate(codec, rate) ? rate : fallback_rate;
}

// The file's channels as libswresample knows them. Counts without a usual
// layout are mixed by hand: odd-numbered channels to the left, even to the
// right, each side the mean of its channels (so nothing clips).
bool make_resampler(SwrContext** swr, AVChannelLayout& out, AVSampleFormat format, int out_rate,
                    int in_channels, int in_rate) {
  AVChannelLayout in;
  av_channel_layout_default(&in, in_channels);
  // Read before the layout is uninitialised below, which would reset the order.
  bool by_hand = in.order == AV_CHANNEL_ORDER_UNSPEC && out.nb_channels == 2;
  int made = swr_alloc_set_opts2(swr, &out, format, out_rate, &in, AV_SAMPLE_FMT_FLT, in_rate, 0, nullptr);
  av_channel_layout_uninit(&in);
  if (made < 0) return false;
  if (by_hand) {
    // One row of input weights per output channel, left row first, hence the index (i % 2) *
    // in_channels + i.
    std::vector<double> matrix(2 * static_cast<std::size_t>(in_channels), 0.0);
    // With 9 channels the left gets 5 at 1/5 each and the right 4 at 1/4 each, so each side's
    // weights add up to 1.
    const double left = 1.0 / ((in_channels + 1) / 2), right = 1.0 / (in_channels / 2);
    for (int i = 0; i < in_channels; ++i)
      matrix[static_cast<std::size_t>((i % 2) * in_channels + i)] = i % 2 == 0 ? left : right;
    // The matrix has to be set before swr_init, which otherwise builds its own from the layouts.
    if (swr_set_matrix(*swr, matrix.data(), in_channels) < 0) return false;
  }
  return swr_init(*swr) >= 0;
}

AVSampleFormat sample_format(Container container, int bits) {
  switch (container) {
    case Container::mp4:
      return AV_SAMPLE_FMT_FLTP;
    case Container::webm:
      return AV_SAMPLE_FMT_FLT;
    case Container::mkv:
    case Container::gif:
      // The remaining containers take integer samples, chosen by the source's depth below.
      break;
  }
  return bits > 16 ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S16;
}

}  // namespace

SoundStream::SoundStream(EncodedStream out, Resampler resampler, SampleFifo fifo, int in_channels,
                         int frame_size, int64_t first_pts)
    : out_(std::move(out)),
      resampler_(std::move(resampler)),
      fifo_(std::move(fifo)),
      in_channels_(in_channels),
      frame_size_(frame_size),
      next_pts_(first_pts),
      frame_(av_frame_alloc()) {}

std::unique_ptr<SoundStream> SoundStream::create(AVFormatContext* file, const Settings& s,
                                                 std::string& error) {
  Formats formats = formats_for(s.container, s.full_chroma);
  const AVCodec* codec = avcodec_find_encoder_by_name(formats.audio_encoder);
  if (codec == nullptr) {
    error = std::string("this FFmpeg has no ") + formats.audio_encoder + " encoder";
    return nullptr;
  }
  CodecContext c(avcodec_alloc_context3(codec));
  int channels = std::min(s.audio.channels, 2);  // more are mixed down to stereo
  c->sample_rate = output_rate(s.container, codec, s.audio.rate);
  av_channel_layout_default(&c->ch_layout, channels);
  c->sample_fmt = sample_format(s.container, s.audio.bits);
  // Samples sit in 32-bit words, but only 24 bits of them are meant to be coded.
  if (c->sample_fmt == AV_SAMPLE_FMT_S32) c->bits_per_raw_sample = 24;
  // One tick per sample, so timestamps are plain sample counts.
  c->time_base = {1, c->sample_rate};
  if (s.container == Container::mp4) c->bit_rate = bits_per_channel_aac * channels;
  if (s.container == Container::webm) c->bit_rate = bits_per_channel_opus * channels;
  AVStream* stream = open_stream(file, c.get(), codec, nullptr, error);
  if (stream == nullptr) return nullptr;

  SwrContext* swr = nullptr;
  bool made =
      make_resampler(&swr, c->ch_layout, c->sample_fmt, c->sample_rate, s.audio.channels, s.audio.rate);
  // Takes ownership before the check, so a context that was allocated but failed to initialise is
  // freed on the early return.
  Resampler resampler(swr);
  if (!made) {
    error = "cannot convert " + std::to_string(s.audio.rate) + " Hz sound for the " + formats.audio_encoder +
            " encoder";
    return nullptr;
  }
  // Read after open_stream because the encoder sets its frame size when opened. Zero means it
  // takes frames of varying length, and 1024 is used then.
  int frame_size = c->frame_size > 0 ? c->frame_size : 1024;
  // Only a starting size; av_audio_fifo_write enlarges the FIFO when needed.
  SampleFifo fifo(av_audio_fifo_alloc(c->sample_fmt, channels, 4 * frame_size));
  // Opus in WebM: FFmpeg 5.1 shifts the packets back by the encoder's
  // pre-skip and the muxer forward by its codec delay; timestamps that
  // start at the pre-skip put the first sample at 0.
  int64_t first_pts = s.container == Container::webm ? c->initial_padding : 0;
  return std::unique_ptr<SoundStream>(new SoundStream(EncodedStream(file, std::move(c), stream),
                                                      std::move(resampler), std::move(fifo), s.audio.channels,
                                                      frame_size, first_pts));
}

SoundStream::~SoundStream() {
  // av_samples_alloc puts all channels in one block, so freeing the first pointer frees them all.
  if (!converted_.empty()) av_freep(&converted_[0]);
}

bool SoundStream::push_converted(const float* samples, int frames, std::string& error) {
  AVCodecContext* c = out_.codec();
  // An upper bound that counts samples still held in the resampler, so the output can exceed what
  // these input frames alone would give.
  int room = swr_get_out_samples(resampler_.get(), frames);
  if (room > converted_capacity_) {
    // The buffer only grows. The old block is released first, and its contents are not needed
    // since each call hands its output to the FIFO.
    if (!converted_.empty()) av_freep(&converted_[0]);
    converted_.assign(static_cast<std::size_t>(c->ch_layout.nb_channels), nullptr);
    if (av_samples_alloc(converted_.data(), nullptr, c->ch_layout.nb_channels, room, c->sample_fmt, 0) < 0) {
      // Leaves no pointers behind, so the destructor and the next call start from an empty state.
      converted_.clear();
      converted_capacity_ = 0;
      error = "out of memory for sound";
      return false;
    }
    converted_capacity_ = room;
  }
  const uint8_t* in[] = {reinterpret_cast<const uint8_t*>(samples)};
  // A null input tells libswresample to give out its delayed samples; flush relies on this.
  int got = swr_convert(resampler_.get(), converted_.data(), room, samples != nullptr ? in : nullptr, frames);
  if (got < 0) {
    error = std::string("sound conversion failed: ") + av_text(got);
    return false;
  }
  if (got > 0 && av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(converted_.data()), got) < got) {
    error = "out of memory for sound";
    return false;
  }
  return true;
}

bool SoundStream::send(int samples, std::string& error) {
  AVCodecContext* c = out_.codec();
  // Drops the previous buffer and gets a new one below, because the encoder may still hold a
  // reference to the old frame.
  av_frame_unref(frame_.get());
  frame_->nb_samples = samples;
  frame_->format = c->sample_fmt;
  frame_->sample_rate = c->sample_rate;
  av_channel_layout_copy(&frame_->ch_layout, &c->ch_layout);
  if (av_frame_get_buffer(frame_.get(), 0) < 0) {
    error = "out of memory for sound";
    return false;
  }
  int got = av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame_->data), samples);
  // With 300 samples left and a frame size of 1024, the remaining 724 become silence.
  if (got < samples)  // the last frame, padded with silence
    av_samples_set_silence(frame_->data, got, samples - got, c->ch_layout.nb_channels, c->sample_fmt);
  frame_->pts = next_pts_;
  // Advances by the whole frame, padding included.
  next_pts_ += samples;
  return out_.encode(frame_.get(), error);
}

bool SoundStream::add(const float* samples, std::size_t frames, std::string& error) {
  // Splitting bounds the conversion buffer and keeps the count within int: 40000 frames go in as
  // 16384, 16384 and 7232.
  constexpr std::size_t step = 16384;
  for (std::size_t done = 0; done < frames; done += step) {
    int n = static_cast<int>(std::min(step, frames - done));
    if (!push_converted(samples + done * static_cast<std::size_t>(in_channels_), n, error)) return false;
    // One piece can yield several encoder frames, or none; fewer than frame_size_ samples stay
    // behind.
    while (av_audio_fifo_size(fifo_.get()) >= frame_size_)
      if (!send(frame_size_, error)) return false;
  }
  return true;
}

bool SoundStream::flush(std::string& error) {
  if (!push_converted(nullptr, 0, error)) return false;
  while (av_audio_fifo_size(fifo_.get()) >= frame_size_)
    if (!send(frame_size_, error)) return false;
  int left = av_audio_fifo_size(fifo_.get());
  if (left > 0) {
    // Encoders with either capability accept a short final frame; for the others send pads it to
    // full length.
    bool small_last = out_.codec()->codec->capabilities &
                      (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    if (!send(small_last ? left : frame_size_, error)) return false;
  }
  // A null frame puts the encoder into draining, so no sound can be added after this.
  return out_.encode(nullptr, error);
}

}  // namespace video

/*
 * Encodes the machine's frames as the video track of a file. create() picks the encoder and pixel
 * layout from the container, fills in the codec context before opening it, and keeps one reusable
 * picture with a plane writer. It adds a stream, so it has to run before the file's header is
 * written. add() converts a view into that picture, stamps it with its slot, or for a GIF its
 * centisecond, and hands it to EncodedStream, which writes whatever packets are ready.
 */
#include <algorithm>
#include <string>
#include <thread>

#include "machines/video/streams.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace video {

namespace {

AVPixelFormat pixel_format(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::yuv420:
      return AV_PIX_FMT_YUV420P;
    case PixelLayout::yuv444:
      return AV_PIX_FMT_YUV444P;
    case PixelLayout::pal8:
      return AV_PIX_FMT_PAL8;
    case PixelLayout::bgr0:
      break;
  }
  return AV_PIX_FMT_BGR0;
}

void tag_colours(AVCodecContext* c, PixelLayout layout, Matrix matrix) {
  // RGB data has no YUV matrix, so `matrix` is ignored and the tags say full range with the sRGB
  // curve.
  if (layout == PixelLayout::bgr0 || layout == PixelLayout::pal8) {
    c->colorspace = AVCOL_SPC_RGB;
    c->color_range = AVCOL_RANGE_JPEG;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_IEC61966_2_1;
    return;
  }
  bool hd = matrix == Matrix::bt709;
  c->colorspace = hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
  c->color_primaries = hd ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M;
  c->color_trc = hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
  c->color_range = AVCOL_RANGE_MPEG;
}

// The encoder's own options: quality and speed.
void encoder_options(const Settings& s, AVCodecContext* c, AVDictionary** options) {
  if (s.container == Container::gif) {
    av_dict_set(options, "gifflags", "0", 0);  // whole frames: no transparency tricks
    return;
  }
  std::string preset = s.preset.empty() ? default_preset(s.container) : s.preset;
  int quality = s.quality >= 0 ? s.quality : default_quality(s.container);
  if (s.container == Container::webm) {
    // Throws unless the text starts with a number, so the preset must have passed check_preset.
    int speed = std::stoi(preset);
    c->bit_rate = 0;  // constant quality
    av_dict_set(options, "deadline", speed > 5 ? "realtime" : "good", 0);
    av_dict_set_int(options, "cpu-used", speed, 0);
    av_dict_set_int(options, "crf", quality, 0);
    av_dict_set_int(options, "row-mt", 1, 0);
    return;
  }
  av_dict_set(options, "preset", preset.c_str(), 0);
  const std::string tune = default_tune(s.container);
  if (!tune.empty()) av_dict_set(options, "tune", tune.c_str(), 0);
  // Applied over what the preset and tune chose, and left out when those already fit the limits.
  if (std::string limits = x264_params(preset, s.placement, tune); !limits.empty())
    av_dict_set(options, "x264-params", limits.c_str(), 0);
  if (s.container == Container::mkv)
    av_dict_set_int(options, "qp", 0, 0);  // lossless
  else
    av_dict_set_int(options, "crf", quality, 0);
}

}  // namespace

std::unique_ptr<PictureStream> PictureStream::create(AVFormatContext* file, const Settings& s,
                                                     std::string& error) {
  Formats formats = formats_for(s.container, s.full_chroma);
  const AVCodec* codec = avcodec_find_encoder_by_name(formats.video_encoder);
  if (codec == nullptr) {
    error = std::string("this FFmpeg has no ") + formats.video_encoder + " encoder";
    return nullptr;
  }
  CodecContext c(avcodec_alloc_context3(codec));
  Matrix matrix = matrix_for(s.placement);
  c->width = s.placement.width;
  c->height = s.placement.height;
  c->sample_aspect_ratio = {1, 1};
  // GIF counts in centiseconds; frames are stamped at their time rounded.
  c->time_base = s.container == Container::gif ? AVRational{1, 100} : AVRational{s.rate_den, s.rate_num};
  c->framerate = {s.rate_num, s.rate_den};
  c->pix_fmt = pixel_format(formats.layout);
  c->thread_count = s.threads;
  if (s.container == Container::mp4 ||
      s.container == Container::mkv) {  // x264's auto: one and a half per core
    // Eight hardware threads want 12; an unknown count gives 0 and leaves thread_count as set
    // above.
    int wanted = s.threads > 0 ? s.threads : static_cast<int>(std::thread::hardware_concurrency() * 3 / 2);
    // The count is only ever lowered: 12 becomes 3 at 7680x4320, while at 640x480 the ceiling is
    // 292.
    if (wanted > x264_limits(s.placement).threads) c->thread_count = x264_limits(s.placement).threads;
  }
  tag_colours(c.get(), formats.layout, matrix);
  AVDictionary* options = nullptr;
  encoder_options(s, c.get(), &options);
  AVStream* stream = open_stream(file, c.get(), codec, &options, error);
  // Entries the encoder did not take are still in the dictionary, so it is freed on success and
  // failure alike.
  av_dict_free(&options);
  if (stream == nullptr) return nullptr;
  stream->avg_frame_rate = c->framerate;
  Frame frame(av_frame_alloc());
  frame->format = c->pix_fmt;
  frame->width = c->width;
  frame->height = c->height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) {
    error = "out of memory for a picture";
    return nullptr;
  }
  PlaneWriter planes(s.placement, formats.layout, matrix);
  // `c` is moved away here, so everything read from it has to come before.
  std::unique_ptr<PictureStream> picture(
      new PictureStream(EncodedStream(file, std::move(c), stream), std::move(frame), std::move(planes)));
  picture->centiseconds_ = s.container == Container::gif;
  picture->rate_ = {s.rate_num, s.rate_den};
  return picture;
}

bool PictureStream::add(const machine::FrameView& view, int64_t slot, std::string& error) {
  // The encoder may still hold the last picture's buffer; this then gives the frame a new one, so
  // it must come before the plane pointers are read.
  if (av_frame_make_writable(frame_.get()) < 0) {
    error = "out of memory for a picture";
    return false;
  }
  Planes planes;
  for (int i = 0; i < 3; ++i) {
    planes.data[i] = frame_->data[i];
    planes.stride[i] = frame_->linesize[i];
  }
  planes_.write(view, planes);
  frame_->pts = slot;
  // Doubling the numerator and adding num rounds to the nearest centisecond: at 22050 / 512, slots
  // 1, 2 and 3 are stamped 2, 5 and 7.
  if (centiseconds_) {
    // Slot k at k * den / num s: delays of 2 and 3 cs at 22050 / 512 that add up to the time.
    frame_->pts = (2 * slot * 100 * rate_.den + rate_.num) / (2 * rate_.num);
    // At 200 frames a second, slots 1 and 2 both round to 1, so slot 2 is dropped and still
    // reported as success.
    if (frame_->pts <= last_pts_) return true;  // two frames in one centisecond: the first stays
    last_pts_ = frame_->pts;
  }
  return out_.encode(frame_.get(), error);
}

}  // namespace video

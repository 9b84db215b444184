// Small helpers over the libav* C interfaces: owners and error text.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include <memory>
#include <string>

namespace video {

// avcodec_free_context takes the pointer's address to null it; here that nulls only the parameter,
// which is enough because unique_ptr drops its own copy. The next three deleters work the same
// way.
struct CodecContextFree {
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
struct FifoFree {
  void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Resampler = std::unique_ptr<SwrContext, SwrFree>;
using SampleFifo = std::unique_ptr<AVAudioFifo, FifoFree>;

inline std::string av_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Opens a configured encoder and adds its stream to the file, in the
// encoder's time base; nullptr with a one-line reason.
inline AVStream* open_stream(AVFormatContext* file, AVCodecContext* c, const AVCodec* codec,
                             AVDictionary** options, std::string& error) {
  // Set before the open: it makes the encoder put its headers in extradata, which
  // avcodec_parameters_from_context copies to the stream afterwards.
  if (file->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Takes the entries it knows out of `options` and leaves the rest there, for the caller to free.
  int opened = avcodec_open2(c, codec, options);
  if (opened < 0) {
    error = std::string("cannot open the ") + codec->name + " encoder: " + av_text(opened);
    return nullptr;
  }
  AVStream* stream = avformat_new_stream(file, nullptr);
  if (stream == nullptr || avcodec_parameters_from_context(stream->codecpar, c) < 0) {
    error = std::string("cannot add a ") + codec->name + " stream";
    return nullptr;
  }
  // Only a request: writing the file's header may pick another time base, so encode() rescales
  // each packet.
  stream->time_base = c->time_base;
  return stream;
}

// One encoder feeding one stream of the file.
class EncodedStream {
 public:
  EncodedStream(AVFormatContext* file, CodecContext codec, AVStream* stream)
      : file_(file), codec_(std::move(codec)), stream_(stream), packet_(av_packet_alloc()) {}
  AVCodecContext* codec() const { return codec_.get(); }
  AVStream* stream() const { return stream_; }

  // Sends a frame (nullptr flushes) and writes every packet that comes out.
  bool encode(const AVFrame* frame, std::string& error) {
    int sent = avcodec_send_frame(codec_.get(), frame);
    if (sent < 0) {
      error = std::string("encoding failed: ") + av_text(sent);
      return false;
    }
    for (;;) {
      int got = avcodec_receive_packet(codec_.get(), packet_.get());
      // EAGAIN means the encoder wants more frames before it gives a packet, EOF that a flush is
      // complete; both are success. Draining to this point each time leaves room for the next
      // frame.
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) {
        error = std::string("encoding failed: ") + av_text(got);
        return false;
      }
      // A packet stamped 45 in 1/30 s becomes 1500 where the stream counts in 1/1000 s.
      av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      // Takes over the packet's data and leaves the packet blank, so one packet serves the whole
      // loop.
      int written = av_interleaved_write_frame(file_, packet_.get());
      if (written < 0) {
        error = std::string("writing failed: ") + av_text(written);
        return false;
      }
    }
  }

 private:
  // Borrowed: the file must outlive this object, and it owns the stream too.
  AVFormatContext* file_;
  CodecContext codec_;
  AVStream* stream_;
  Packet packet_;
};

}  // namespace video

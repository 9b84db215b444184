/*
 * Builds a video file from frames and sound and gives it its name only once it is complete. start
 * sets up the muxer, the streams, the output file and the header in that order; frames and samples
 * then go to their streams, whose packets the muxer writes through callbacks onto the file's
 * descriptor. finish flushes the streams, writes the trailer and commits. If a step fails, the
 * destructor releases whatever had been set up.
 */
#include "machines/video/writer.h"

#include <unistd.h>

#include <cerrno>

#include "machines/video/output_file.h"
#include "machines/video/streams.h"

namespace video {

namespace {

constexpr int io_buffer_bytes = 1 << 16;

// libavformat writes through these onto the OutputFile's descriptor.
int write_bytes(void* opaque, uint8_t* data, int size) {
  const int fd = static_cast<OutputFile*>(opaque)->fd();
  // write may take fewer bytes than asked, so the loop carries on from where it stopped. An
  // interrupted call is repeated, and a result of zero becomes EIO so the loop cannot spin.
  for (int done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, static_cast<std::size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return AVERROR(n < 0 ? errno : EIO);
    done += static_cast<int>(n);
  }
  return size;
}

int64_t seek_bytes(void* opaque, int64_t offset, int whence) {
  const int fd = static_cast<OutputFile*>(opaque)->fd();
  // A size query must not move the position, so it is saved, the end is measured, and it is
  // restored.
  if (whence & AVSEEK_SIZE) {
    const off_t here = ::lseek(fd, 0, SEEK_CUR), end = ::lseek(fd, 0, SEEK_END);
    if (here < 0 || end < 0 || ::lseek(fd, here, SEEK_SET) < 0) return AVERROR(errno);
    return end;
  }
  // AVSEEK_FORCE is libavformat's own flag and would make whence invalid for lseek.
  const off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : at;
}

class FileWriter : public Writer {
 public:
  ~FileWriter() override {
    // The streams were created on file_, so they go before it. out_ is destroyed after this body,
    // which keeps the descriptor's owner alive until the I/O context is gone.
    picture_.reset();
    sound_.reset();
    if (file_ != nullptr) {
      close_io();
      avformat_free_context(file_);
    }
  }

  bool start(const std::string& path, const Settings& s, std::string& error) {
    Formats formats = formats_for(s.container, s.full_chroma);
    int made = avformat_alloc_output_context2(&file_, nullptr, formats.muxer, nullptr);
    if (made < 0 || file_ == nullptr) {
      error = std::string("cannot make a ") + formats.muxer + " file: " + av_text(made);
      return false;
    }
    // Streams must exist before the header that describes them. Creating them before
    // OutputFile::open also means an encoder that fails to open leaves no output file begun.
    picture_ = PictureStream::create(file_, s, error);
    if (!picture_) return false;
    if (s.audio.channels > 0) {
      sound_ = SoundStream::create(file_, s, error);
      if (!sound_) return false;
    }
    out_ = OutputFile::open(path, s.container == Container::mp4, error);
    if (!out_ || !open_io(error)) return false;
    AVDictionary* options = nullptr;
    if (s.container == Container::mp4) av_dict_set(&options, "movflags", "+faststart", 0);
    int header = avformat_write_header(file_, &options);
    av_dict_free(&options);
    if (header < 0) {
      error = "cannot write '" + path + "': " + av_text(header);
      return false;
    }
    return true;
  }

  bool add_frame(const machine::FrameView& frame, int64_t slot, std::string& error) override {
    return picture_->add(frame, slot, error);
  }

  bool add_audio(const float* samples, std::size_t frames, std::string& error) override {
    return sound_ == nullptr || sound_->add(samples, frames, error);
  }

  bool finish(std::string& error) override {
    if (!picture_->flush(error)) return false;
    if (sound_ != nullptr && !sound_->flush(error)) return false;
    int trailer = av_write_trailer(file_);
    // Pushes out the last buffered bytes, so a failed write shows in pb->error before the file is
    // committed.
    avio_flush(file_->pb);
    int written = trailer < 0 ? trailer : file_->pb->error;
    if (written < 0) {
      error = std::string("cannot complete the file: ") + av_text(written);
      return false;
    }
    // The context refers to out_ and is released before the commit.
    close_io();
    return out_->commit(error);
  }

 private:
  // The muxer writes through a buffer onto our descriptor; MP4's second pass
  // (moving its index to the front) reads the file back by its name.
  bool open_io(std::string& error) {
    auto* buffer = static_cast<uint8_t*>(av_malloc(io_buffer_bytes));
    // Without a seek callback libavformat treats the output as unseekable.
    AVIOContext* io = buffer == nullptr
                          ? nullptr
                          : avio_alloc_context(buffer, io_buffer_bytes, 1, out_.get(), nullptr, write_bytes,
                                               out_->seekable() ? seek_bytes : nullptr);
    // The buffer belongs to the context only once that exists, so here it is freed by hand.
    if (io == nullptr) {
      av_free(buffer);
      error = "out of memory for the file";
      return false;
    }
    file_->pb = io;
    // Marks pb as the caller's, so libavformat leaves closing it to close_io.
    file_->flags |= AVFMT_FLAG_CUSTOM_IO;
    av_freep(&file_->url);
    // The explicit protocol keeps a colon in the path from being read as a protocol name.
    file_->url = av_strdup(("file:" + out_->writing()).c_str());
    return true;
  }

  void close_io() {
    // Makes a second call harmless: the destructor comes here again after finish.
    if (file_->pb == nullptr) return;
    // libavformat may have replaced the buffer, so the context's current pointer is freed and not
    // the one first allocated.
    av_freep(&file_->pb->buffer);
    avio_context_free(&file_->pb);
  }

  AVFormatContext* file_ = nullptr;
  std::unique_ptr<OutputFile> out_;
  std::unique_ptr<PictureStream> picture_;
  std::unique_ptr<SoundStream> sound_;
};

}  // namespace

std::unique_ptr<Writer> Writer::open(const std::string& path, const Settings& settings, std::string& error) {
  // This setting is global to the process, not to this writer.
  av_log_set_level(AV_LOG_QUIET);  // failures come back as one line each
  auto writer = std::make_unique<FileWriter>();
  if (writer->start(path, settings, error)) return writer;
  return nullptr;  // what it had begun to write is gone with it
}

}  // namespace video

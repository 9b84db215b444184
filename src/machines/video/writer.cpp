#include "machines/video/writer.h"

#include <filesystem>

#include "machines/video/streams.h"

namespace video {

namespace {

class FileWriter : public Writer {
 public:
  ~FileWriter() override {
    picture_.reset();
    sound_.reset();
    if (file_ != nullptr) {
      if (file_->pb != nullptr) avio_closep(&file_->pb);
      avformat_free_context(file_);
    }
  }

  bool start(const std::string& path, const Settings& s, std::string& error) {
    Formats formats = formats_for(s.container, s.placement);
    int made = avformat_alloc_output_context2(&file_, nullptr, formats.muxer, path.c_str());
    if (made < 0 || file_ == nullptr) {
      error = std::string("cannot make a ") + formats.muxer + " file: " + av_text(made);
      return false;
    }
    picture_ = PictureStream::create(file_, s, error);
    if (!picture_) return false;
    if (s.audio.channels > 0) {
      sound_ = SoundStream::create(file_, s, error);
      if (!sound_) return false;
    }
    int opened = avio_open(&file_->pb, path.c_str(), AVIO_FLAG_WRITE);
    created_ = opened >= 0;
    if (opened < 0) {
      error = "cannot write '" + path + "': " + av_text(opened);
      return false;
    }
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
    int closed = avio_closep(&file_->pb);
    if (trailer < 0 || closed < 0) {
      error = std::string("cannot complete the file: ") + av_text(trailer < 0 ? trailer : closed);
      return false;
    }
    return true;
  }

  bool created() const { return created_; }

 private:
  AVFormatContext* file_ = nullptr;
  bool created_ = false;
  std::unique_ptr<PictureStream> picture_;
  std::unique_ptr<SoundStream> sound_;
};

}  // namespace

std::unique_ptr<Writer> Writer::open(const std::string& path, const Settings& settings, std::string& error) {
  av_log_set_level(AV_LOG_QUIET);  // failures come back as one line each
  auto writer = std::make_unique<FileWriter>();
  if (writer->start(path, settings, error)) return writer;
  bool created = writer->created();
  writer.reset();
  std::error_code ec;
  if (created) std::filesystem::remove(path, ec);
  return nullptr;
}

}  // namespace video

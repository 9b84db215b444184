#include "machines/sources/decoder.h"

#include <sys/stat.h>

#include "machines/sources/reader_module.h"
#include "machines/sources/sndfile_decoder.h"

namespace sources {

namespace {

bool extra_set = false;
ExtraReader extra = nullptr;

// A pipe can be read once: what one reader took is gone for the other.
bool rereadable(const std::string& path) {
  struct stat st = {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

ExtraReader extra_reader() {
  if (extra_set) return extra;
  std::string why;
  return load_reader_module(why);
}

}  // namespace

void set_extra_reader(ExtraReader reader) {
  extra = reader;
  extra_set = true;
}

// libsndfile keeps what it reads exactly (PCM, FLAC and the like): those files
// decode as they always have, without loading FFmpeg. FFmpeg takes the
// compressed formats, whose start padding it knows how to drop, and the rest.
std::unique_ptr<Decoder> open_decoder(const std::string& path, std::string& error) {
  bool lossy = false;
  std::string sndfile_error;
  std::unique_ptr<Decoder> decoder = open_sndfile(path, sndfile_error, lossy);
  if (decoder && (!lossy || !rereadable(path))) return decoder;
  if (ExtraReader reader = extra_reader(); reader != nullptr) {
    std::string reason;
    bool recognised = false;
    if (Decoder* other = reader(path, reason, recognised); other != nullptr)
      return std::unique_ptr<Decoder>(other);
    if (!decoder) {
      error = recognised ? reason : sndfile_error;
      return nullptr;
    }
  }
  if (!decoder) error = sndfile_error;
  return decoder;
}

}  // namespace sources

/*
 * Works out how the text of --mic or --aux is to be read and builds the inputs from it.
 * make_term_sound classifies each text with kind_of_source and turns a rendered one into a
 * callback over a shared audio source. If either input is live, the callbacks move into one live
 * capture that takes both inputs; otherwise they stay in `out` and `live` is null.
 */
#include "machines/term/term_sources.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <tuple>

#include "machines/common/quoted.h"
#include "machines/sources/audio_source.h"
#include "machines/term/live_capture.h"

namespace term {

namespace {

// What libsndfile reads, by the names such files are given.
constexpr const char* sound_file_extensions[] = {"wav",  "wave", "flac", "ogg", "oga", "opus", "mp3",  "aif",
                                                 "aiff", "aifc", "au",   "snd", "caf", "w64",  "rf64", "voc"};

bool names_file(const std::string& text) {
  if (text.find('/') != std::string::npos) return true;
  const auto dot = text.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = text.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::any_of(std::begin(sound_file_extensions), std::end(sound_file_extensions),
                     [&](const char* e) { return extension == e; });
}

bool file_exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

SampleSource rendered(const std::string& text, std::string& error) {
  std::shared_ptr<sources::AudioSource> source = sources::make_source(text, error);
  if (source == nullptr) return nullptr;
  // The closure holds a share of the source, which therefore lives as long as the callback or a
  // copy of it.
  return [source](uint64_t first, int16_t* out, std::size_t n) { source->render(first, out, n); };
}

}  // namespace

SourceKind kind_of_source(const std::string& text) {
  // The order matters: a file called none in the working directory is rendered, not silent, and a
  // missing take.wav still counts as rendered, so its error comes from make_source instead of a
  // device search.
  if (sources::names_generator(text) || file_exists(text) || names_file(text)) return SourceKind::rendered;
  return text == "none" ? SourceKind::silence : SourceKind::live;
}

bool make_term_sound(const std::string& given_mic, bool mic_given, const std::string& aux, TermSound& out,
                     std::string& error) {
  out = TermSound{};
  // The demo plays only where no live input is asked for.
  const bool aux_live = !aux.empty() && kind_of_source(aux) == SourceKind::live;
  // With only a live --aux given, mic becomes empty and is skipped below, though given_mic still
  // holds its default.
  const std::string mic = mic_given || !aux_live ? given_mic : std::string();
  bool any_live = false;
  for (const auto& [option, text, input] :
       {std::tuple{"--mic", &mic, &out.mic}, std::tuple{"--aux", &aux, &out.aux}}) {
    if (text->empty()) continue;
    const SourceKind kind = kind_of_source(*text);
    any_live = any_live || kind == SourceKind::live;
    if (kind == SourceKind::live && !live_capture_built()) {
      error = std::string(option) + ": " + common::quoted(*text) +
              " is no sound file or generator, and this tormeld-term has no live capture";
      return false;
    }
    if (kind != SourceKind::rendered) continue;
    *input = rendered(*text, error);
    if (!*input) {
      error = std::string(option) + ": " + error;
      return false;
    }
  }
  if (!any_live) return true;
  const auto live_text = [](const std::string& text) {
    return !text.empty() && kind_of_source(text) == SourceKind::live ? text : std::string("none");
  };
  out.live = make_live_capture(live_text(mic), std::move(out.mic), live_text(aux), std::move(out.aux), error);
  // A moved-from callback need not be empty, so both are cleared to leave `live` as the one
  // holder.
  out.mic = out.aux = nullptr;
  return out.live != nullptr;
}

}  // namespace term

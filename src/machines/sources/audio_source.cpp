// The SRC text of --mic and --aux.
#include "machines/sources/audio_source.h"

#include <cmath>
#include <vector>

#include "machines/common/quoted.h"
#include "machines/sources/demo_signal.h"
#include "machines/sources/generators.h"
#include "machines/sources/numbers.h"
#include "machines/sources/sound_file.h"

namespace sources {

using common::quoted;

namespace {

constexpr double default_amp = 0.5;
// The messages for a bad frequency and a bad sweep duration spell out 11025 and 1/22050 as text,
// so a change of sample_rate has to reach them too.
constexpr double nyquist = sample_rate / 2.0;

// Empty pieces are kept: "tone::1" gives "tone", "" and "1". Even an empty text gives one piece,
// which is why make_source can read parts[0] unchecked.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string::size_type begin = 0;
  for (;;) {
    auto end = text.find(separator, begin);
    parts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
    if (end == std::string::npos) return parts;
    begin = end + 1;
  }
}

// Holds references to the caller's text and error, so it must not outlive them. Its checks return
// false once the reason is written, which lets make_source chain them with || and stop at the
// first failure.
struct Parser {
  const std::string& text;
  std::string& error;

  bool fail(const std::string& why) {
    error = "bad source " + quoted(text) + ": " + why;
    return false;
  }
  bool frequency(const std::string& part, double& hz) {
    auto value = parse_decimal(part);
    if (!value || *value <= 0 || *value > nyquist)
      return fail("frequency " + quoted(part) + " must be a number above 0 and at most 11025");
    hz = *value;
    return true;
  }
  bool amplitude(const std::vector<std::string>& parts, std::size_t index, double& amp) {
    amp = default_amp;
    // A piece left out is not an error: "tone:440" keeps the default of 0.5.
    if (index >= parts.size()) return true;
    auto value = parse_decimal(parts[index]);
    if (!value || *value <= 0 || *value > 1)
      return fail("amplitude " + quoted(parts[index]) + " must be above 0 and at most 1");
    amp = *value;
    return true;
  }
  bool arity(const std::vector<std::string>& parts, std::size_t least, std::size_t most, const char* form) {
    if (parts.size() < least || parts.size() > most) return fail(std::string("expected ") + form);
    return true;
  }
};

}  // namespace

// These names have to match the kinds make_source handles, or the two would disagree on whether a
// text is a file.
bool names_generator(const std::string& text) {
  const std::string kind = text.substr(0, text.find(':'));
  for (const char* name : {"silence", "demo", "tone", "square", "sweep", "noise"})
    if (kind == name) return true;
  return false;
}

std::unique_ptr<AudioSource> make_source(const std::string& text, std::string& error) {
  std::vector<std::string> parts = split(text, ':');
  const std::string& kind = parts[0];
  Parser p{text, error};
  double hz = 0, hz2 = 0, amp = 0;
  if (kind == "silence" && parts.size() == 1) return make_silence();
  if (kind == "demo" && parts.size() == 1) return make_demo();
  if (kind == "tone" || kind == "square") {
    if (!p.arity(parts, 2, 3, (kind + ":HZ[:AMP]").c_str()) || !p.frequency(parts[1], hz) ||
        !p.amplitude(parts, 2, amp))
      return nullptr;
    return kind == "tone" ? make_tone(hz, amp) : make_square(hz, amp);
  }
  if (kind == "sweep") {
    if (!p.arity(parts, 4, 5, "sweep:HZ1:HZ2:SECONDS[:AMP]") || !p.frequency(parts[1], hz) ||
        !p.frequency(parts[2], hz2) || !p.amplitude(parts, 4, amp))
      return nullptr;
    // The sweep raises the ratio of its two ends to a power: it must be a finite number.
    if (!std::isfinite(hz2 / hz) || !std::isfinite(hz / hz2)) {
      p.fail("frequencies " + parts[1] + " and " + parts[2] + " are too far apart");
      return nullptr;
    }
    auto seconds = parse_decimal(parts[3]);
    // The sweep must cover at least one sample.
    if (!seconds || *seconds * sample_rate < 1 || *seconds > 3600) {
      p.fail("duration " + quoted(parts[3]) + " must be a number of seconds from 1/22050 to 3600");
      return nullptr;
    }
    return make_sweep(hz, hz2, *seconds, amp);
  }
  if (kind == "noise") {
    // The seed is the third piece, so it can be given only after an amplitude: "noise:0.2:7" means
    // amplitude 0.2 and seed 7.
    if (!p.arity(parts, 1, 3, "noise[:AMP[:SEED]]") || !p.amplitude(parts, 1, amp)) return nullptr;
    uint64_t seed = 1;
    if (parts.size() == 3) {
      auto value = parse_count(parts[2]);
      if (!value) {
        p.fail("seed " + quoted(parts[2]) + " must be a whole number");
        return nullptr;
      }
      seed = *value;
    }
    return make_noise(amp, seed);
  }
  // The bare words returned above, so this catches only forms with arguments; without it "demo:1"
  // would be opened as a file.
  if ((kind == "silence" || kind == "demo") && parts.size() > 1) {
    p.fail(kind + " takes no arguments");
    return nullptr;
  }
  if (text.empty()) {
    error = "empty source";
    return nullptr;
  }
  // The whole text is passed on, not its pieces, so a path with colons in it stays intact unless
  // its first piece is a generator's name.
  return open_sound_file(text, error);
}

}  // namespace sources

/*
 * Turns the text of a run option into a typed value in RunOptions, and such values back into
 * settings-file lines. A caller checks the name with is_run_option first, then parse_run_option
 * tests the value against a number range or a name table and overwrites the matching field. A
 * rejected number or name leaves its optional empty, and an empty optional later gives no settings
 * line.
 */
#include "machines/sim/run_options.h"

#include <cctype>

#include "machines/common/quoted.h"
#include "machines/sources/numbers.h"

namespace sim {

using common::quoted;

namespace {

struct Named {
  const char* name;
  int value;
};

// Names in lower case, words joined by '-'; short forms after the full ones.
constexpr Named mode_names[] = {
    {"normal", 1},  {"voice-analyzer", 2}, {"bass-c-treble", 3}, {"center", 4},
    {"inverse", 5}, {"raw-sinus", 6},      {"3d-grid-plot", 7},  {"voice", 2},
    {"bass", 3},    {"centre", 4},         {"sinus", 6},         {"grid", 7},
    {"3d", 7},
};
constexpr Named window_names[] = {
    {"hamming", 0}, {"hanning", 1}, {"blackman", 2},    {"gaussian", 3},
    {"welch", 4},   {"parzen", 5},  {"rectangular", 6},
};

// "Voice Analyzer", "voice_analyzer" and "Bass/C/Treble" read as their '-' forms.
std::string folded(const std::string& text) {
  std::string out;
  // The unsigned char matters: std::tolower is undefined for the negative values a plain char can
  // hold.
  for (unsigned char c : text) out += (c == ' ' || c == '_' || c == '/') ? '-' : char(std::tolower(c));
  return out;
}

template <std::size_t N>
std::optional<int> by_name(const Named (&names)[N], const std::string& value) {
  const std::string name = folded(value);
  for (const Named& n : names)
    if (name == n.name) return n.value;
  return std::nullopt;
}

// Gives nullopt for text parse_count refuses and for numbers below least. least must not be
// negative, since the cast would turn it into a huge bound.
std::optional<int> in_range(const std::string& value, int least, int most) {
  auto n = sources::parse_count(value, static_cast<uint64_t>(most));
  if (!n || *n < static_cast<uint64_t>(least)) return std::nullopt;
  return static_cast<int>(*n);
}

}  // namespace

bool is_run_option(const std::string& name) {
  for (const char* known : {"--mode", "--range", "--sensitivity", "--window-function", "--menu"})
    if (name == known) return true;
  return false;
}

bool parse_run_option(const std::string& name, const std::string& value, RunOptions& run,
                      std::string& error) {
  const std::string shown = quoted(value);
  if (name == "--mode") {
    // The number is tried before the names, so "3" and "Bass/C/Treble" both end as 3.
    run.mode = in_range(value, 1, 7);
    if (!run.mode) run.mode = by_name(mode_names, value);
    if (!run.mode)
      error =
          "--mode must be 1 to 7 or normal, voice-analyzer, bass-c-treble, center, inverse, raw-sinus, "
          "3d-grid-plot, not " +
          shown;
    return run.mode.has_value();
  }
  if (name == "--range") {
    run.range = in_range(value, 1, 5);
    if (!run.range) error = "--range must be a whole number from 1 to 5, not " + shown;
    return run.range.has_value();
  }
  if (name == "--sensitivity") {
    // Each use rewrites both fields, so the last one wins: auto then 5 leaves 5 with auto off, and
    // 5 then auto leaves no number.
    run.auto_sensitivity = value == "auto";
    if (run.auto_sensitivity) {
      run.sensitivity.reset();
      return true;
    }
    run.sensitivity = in_range(value, 1, 21);
    if (!run.sensitivity) error = "--sensitivity must be a whole number from 1 to 21 or auto, not " + shown;
    return run.sensitivity.has_value();
  }
  if (name == "--window-function") {
    run.window = by_name(window_names, value);
    if (!run.window)
      error =
          "--window-function must be hamming, hanning, blackman, gaussian, welch, parzen or rectangular, "
          "not " +
          shown;
    return run.window.has_value();
  }
  // Any name not matched above lands here, so an option added to is_run_option needs its own
  // branch, or its value is read as a menu state.
  if (value == "shown" || value == "hidden") {
    run.menu = value == "shown" ? MenuBar::shown : MenuBar::hidden;
    return true;
  }
  error = "--menu must be shown or hidden, not " + shown;
  return false;
}

// Only presence is tested, so window 0 still gives "Window: 0", while automatic sensitivity, which
// has no number, gives no "Scale" line.
std::vector<std::string> settings_lines(const RunOptions& run) {
  std::vector<std::string> lines;
  auto add = [&lines](const char* key, const std::optional<int>& value) {
    if (value) lines.push_back(std::string(key) + ": " + std::to_string(*value));
  };
  add("Graph type", run.mode);
  add("Scale", run.sensitivity);
  add("Window", run.window);
  add("Spectrum range", run.range);
  return lines;
}

}  // namespace sim

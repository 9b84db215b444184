// tormeld-sim's settings for one run: display mode, range, sensitivity,
// window function and menu bar, laid over the settings file's values.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sim {

enum class MenuBar { file, shown, hidden };  // file: as the program starts (or the video default)

struct RunOptions {
  std::optional<int> mode;         // 1..7
  std::optional<int> range;        // 1..5
  std::optional<int> sensitivity;  // 1..21
  bool auto_sensitivity = false;   // --sensitivity auto
  std::optional<int> window;       // 0..6
  MenuBar menu = MenuBar::file;
};

// True when `name` is one of these options.
bool is_run_option(const std::string& name);
// Reads one option's value; false with a one-line reason.
bool parse_run_option(const std::string& name, const std::string& value, RunOptions& run, std::string& error);

// The settings-file lines that carry the given settings ("Graph type: 7").
std::vector<std::string> settings_lines(const RunOptions& run);

}  // namespace sim

// Scripted input: lines "WHEN ACTION [ARGS]"; '#' comment lines and blank lines
// are ignored. WHEN is fN (the first wait after frame N; f0 = the first wait of
// the run) or tMS (virtual milliseconds since start).
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.h"

namespace sim {

struct ScriptEvent {
  enum class When { frame, time };
  enum class Action { input, shot, quit };
  When when = When::time;
  uint64_t at = 0;  // frame number, or virtual microseconds
  Action action = Action::input;
  machine::Event input;  // for Action::input
  std::string file;      // for Action::shot
  int line = 0;          // where it was written
};

// The DOS key code of a key name ("a", "Esc", "F1", "CtrlLeft", ...).
std::optional<int> key_code(std::string_view name);

// One line appended to `events` (click expands to move, down, up). False with
// a reason (without the line number) when the line is malformed.
bool parse_script_line(std::string_view line, int number, std::vector<ScriptEvent>& events,
                       std::string& error);

constexpr std::size_t max_script_line = 4096;  // bytes, without the line end

enum class ScriptLine { line, too_long, end };
// The next line of `in` without its '\n'; too_long as soon as it passes
// max_script_line bytes, so that endless input without line ends fails at once.
ScriptLine read_script_line(std::istream& in, std::string& line);

// A whole script; errors read "NAME:LINE: reason". A UTF-8 byte order mark at
// its start is skipped; text quoted in a reason is escaped and shortened.
bool parse_script(std::istream& in, const std::string& name, std::vector<ScriptEvent>& events,
                  std::string& error);

}  // namespace sim

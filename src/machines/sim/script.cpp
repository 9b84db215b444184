/*
 * Turns script text into a list of ScriptEvent values, in file order and not sorted by time.
 * parse_script fetches lines through read_script_line and hands each to parse_script_line, which
 * reads the time word, then the action, and appends what the action stands for. Parsing stops at
 * the first bad line; events from the lines before it stay in the vector.
 */
#include "machines/sim/script.h"

#include <algorithm>
#include <cctype>

#include "machines/common/quoted.h"
#include "machines/sources/numbers.h"

namespace sim {

using common::quoted;

namespace {

// The cap keeps the later change to microseconds far inside 64 bits: 8,640,000,000 ms becomes
// 8,640,000,000,000 us.
constexpr uint64_t max_script_ms = 100ull * 24 * 3600 * 1000;  // 100 days
constexpr uint64_t max_script_frame = 1'000'000'000;

struct NamedKey {
  const char* name;
  int code;
};
// Names are in lower case because key_code lowers its input before comparing. Keys without a
// character are 256 plus their scan code, so they cannot collide with one-byte characters: up is
// 328.
constexpr NamedKey named_keys[] = {
    {"esc", 27},        {"escape", 27},      {"space", 32},           {"enter", 13},
    {"tab", 9},         {"backspace", 8},    {"up", 256 + 72},        {"down", 256 + 80},
    {"left", 256 + 75}, {"right", 256 + 77}, {"ctrlleft", 256 + 115}, {"ctrlright", 256 + 116},
};

std::string lower(std::string_view text) {
  std::string out(text);
  // The parameter is unsigned because std::tolower is undefined for negative values, which a plain
  // char above 127 can be.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string_view trim(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// Splits off the first whitespace-separated word.
std::string_view next_word(std::string_view& rest) {
  rest = trim(rest);
  auto end = rest.find_first_of(" \t");
  std::string_view word = rest.substr(0, end);
  // Trimming the remainder lets callers test rest.empty() to see whether anything follows: "f10
  // key a" gives the word "f10" and leaves "key a".
  rest = end == std::string_view::npos ? std::string_view() : trim(rest.substr(end));
  return word;
}

// The words are views into the caller's text and are valid only as long as that text is.
std::vector<std::string_view> words_of(std::string_view rest) {
  std::vector<std::string_view> words;
  while (!trim(rest).empty()) words.push_back(next_word(rest));
  return words;
}

// State shared while one line is parsed. `base` holds the line's time and number, and each event
// starts as a copy of it, so the move, down and up of a click all fall due together.
struct LineParser {
  ScriptEvent base;
  std::vector<ScriptEvent>& events;
  std::string& error;

  bool fail(std::string why) {
    error = std::move(why);
    return false;
  }
  void add_input(machine::Event::Kind kind, int x, int y, int button, int key = 0) {
    ScriptEvent e = base;
    e.action = ScriptEvent::Action::input;
    e.input.kind = kind;
    e.input.x = x;
    e.input.y = y;
    e.input.button = button;
    e.input.key = key;
    events.push_back(e);
  }
  // Sets x and y only when both words are in range, so a failed call leaves them as they were.
  bool position(std::string_view xs, std::string_view ys, int& x, int& y) {
    auto px = sources::parse_count(xs, machine::screen_width - 1);
    auto py = sources::parse_count(ys, machine::screen_height - 1);
    if (!px || !py)
      return fail("position " + common::quoted(std::string(xs) + " " + std::string(ys)) +
                  " must be X 0..639 and Y 0..479");
    x = static_cast<int>(*px);
    y = static_cast<int>(*py);
    return true;
  }
  bool button(std::string_view word, int& b) {
    std::string name = lower(word);
    if (name == "left")
      b = 0;
    else if (name == "right")
      b = 1;
    else
      return fail("button " + common::quoted(word) + " must be left or right");
    return true;
  }
  // Handles move, down, up and click. "click left 10 20" appends a move to 10,20, then button 0
  // down and up there. "down left" has no position, so it appends no move and its event carries
  // 0,0.
  bool pointer_action(const std::string& action, const std::vector<std::string_view>& args) {
    using Kind = machine::Event::Kind;
    int x = 0, y = 0, b = 0;
    if (action == "move") {
      if (args.size() != 2) return fail("move takes X Y");
      if (!position(args[0], args[1], x, y)) return false;
      add_input(Kind::pointer_move, x, y, 0);
      return true;
    }
    bool click = action == "click";
    if (click ? args.size() != 3 : (args.size() != 1 && args.size() != 3))
      return fail(click ? "click takes left|right X Y" : action + " takes left|right [X Y]");
    // The checks come before the first add_input, so a malformed line adds no events.
    if (!button(args[0], b)) return false;
    if (args.size() == 3) {
      if (!position(args[1], args[2], x, y)) return false;
      add_input(Kind::pointer_move, x, y, 0);
    }
    // Click passes both tests and yields down then up; "up" skips the first test and "down" skips
    // the second.
    if (action != "up") add_input(Kind::button_down, x, y, b);
    if (action != "down") add_input(Kind::button_up, x, y, b);
    return true;
  }
};

}  // namespace

// Takes bytes straight from the stream buffer, so the end of input has to be marked on the stream
// by hand.
ScriptLine read_script_line(std::istream& in, std::string& line) {
  line.clear();
  std::streambuf* buffer = in.rdbuf();
  bool any = false;
  for (int c; (c = buffer->sbumpc()) != std::char_traits<char>::eof();) {
    any = true;
    if (c == '\n') return ScriptLine::line;
    // Tested after the line end and before storing: 4096 bytes followed by '\n' are accepted, and
    // a 4097th byte fails.
    if (line.size() == max_script_line) return ScriptLine::too_long;
    line.push_back(static_cast<char>(c));
  }
  in.setstate(std::ios::eofbit);
  // A last line without '\n' still counts as a line; the call after it reads no byte and returns
  // end.
  return any ? ScriptLine::line : ScriptLine::end;
}

std::optional<int> key_code(std::string_view name) {
  // One printable character stands for itself and keeps its case, "a" being 97 and "A" 65, so this
  // must come before the lowering.
  if (name.size() == 1 && name[0] > ' ' && name[0] < 127) return static_cast<unsigned char>(name[0]);
  std::string key = lower(name);
  for (const NamedKey& k : named_keys)
    if (key == k.name) return k.code;
  // A lone "f" has already been returned as a letter. F1 gives 256 + 58 + 1 = 315 and F10 gives
  // 324.
  if (key.size() >= 2 && key[0] == 'f') {
    auto n = sources::parse_count(std::string_view(key).substr(1), 10);
    if (n && *n >= 1) return 256 + 58 + static_cast<int>(*n);
  }
  return std::nullopt;
}

bool parse_script_line(std::string_view line, int number, std::vector<ScriptEvent>& events,
                       std::string& error) {
  std::string_view rest = trim(line);
  if (rest.empty() || rest.front() == '#') return true;
  LineParser p{ScriptEvent{}, events, error};
  p.base.line = number;
  std::string_view when = next_word(rest);
  std::optional<uint64_t> at;
  // The prefix must be lower case. A word with another prefix, a lone "f" or "t", or a bad number
  // all leave `at` empty and share the one error below.
  if (when.size() > 1 && when[0] == 'f') {
    p.base.when = ScriptEvent::When::frame;
    at = sources::parse_count(when.substr(1), max_script_frame);
  } else if (when.size() > 1 && when[0] == 't') {
    p.base.when = ScriptEvent::When::time;
    at = sources::parse_count(when.substr(1), max_script_ms);
    // Events hold microseconds: t1500 is stored as 1,500,000.
    if (at) *at *= 1000;
  }
  if (!at) return p.fail(common::quoted(when) + " is not a time (fN or tMS)");
  p.base.at = *at;
  std::string action = lower(next_word(rest));
  if (action.empty()) return p.fail("missing action after " + common::quoted(when));
  // Handled before the rest is split into words, because the file name is everything left on the
  // line, inner spaces included: "f5 shot my page.png" names "my page.png".
  if (action == "shot") {
    if (rest.empty()) return p.fail("shot takes a file name");
    ScriptEvent e = p.base;
    e.action = ScriptEvent::Action::shot;
    e.file = std::string(rest);
    events.push_back(e);
    return true;
  }
  std::vector<std::string_view> args = words_of(rest);
  if (action == "quit") {
    if (!args.empty()) return p.fail("quit takes no arguments");
    ScriptEvent e = p.base;
    e.action = ScriptEvent::Action::quit;
    events.push_back(e);
    return true;
  }
  if (action == "key") {
    if (args.size() != 1) return p.fail("key takes one key name");
    auto code = key_code(args[0]);
    if (!code) return p.fail("unknown key " + common::quoted(args[0]));
    p.add_input(machine::Event::Kind::key, 0, 0, 0, *code);
    return true;
  }
  if (action == "move" || action == "down" || action == "up" || action == "click")
    return p.pointer_action(action, args);
  return p.fail("unknown action " + common::quoted(action));
}

bool parse_script(std::istream& in, const std::string& name, std::vector<ScriptEvent>& events,
                  std::string& error) {
  int number = 0;
  std::string line;
  for (ScriptLine got; (got = read_script_line(in, line)) != ScriptLine::end;) {
    // Blank and comment lines are counted too, so that the number in an error matches the one an
    // editor shows.
    ++number;
    if (got == ScriptLine::too_long) {
      error = name + ":" + std::to_string(number) + ": line longer than " + std::to_string(max_script_line) +
              " bytes";
      return false;
    }
    // A UTF-8 byte order mark, as some editors write at the start of a text file.
    std::string_view text = line;
    // Left in place, the mark would stick to the first word, and a valid time or a '#' there would
    // not be recognised.
    if (number == 1 && text.substr(0, 3) == "\xef\xbb\xbf") text.remove_prefix(3);
    std::string why;
    if (!parse_script_line(text, number, events, why)) {
      error = name + ":" + std::to_string(number) + ": " + why;
      return false;
    }
  }
  if (in.bad()) {
    error = "cannot read script '" + name + "'";
    return false;
  }
  return true;
}

}  // namespace sim

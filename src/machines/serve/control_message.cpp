/*
 * Turns one text message from a page into a machine event, or into nothing when any part is
 * malformed. parse_control_message() checks the length, splits the words and passes them to key()
 * or pointer(), which check every field before an event is returned. No state is kept between
 * messages.
 */
#include "machines/serve/control_message.h"

#include <string>
#include <vector>

#include "machines/common/dom_keys.h"

namespace serve {

namespace {

constexpr std::size_t max_key_name = 24;

// A number of 1 to 3 digits, no sign, no leading zero; -1 otherwise.
int small_number(std::string_view text) {
  if (text.empty() || text.size() > 3 || (text.size() > 1 && text[0] == '0')) return -1;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Splits at single spaces into at most `most` words, the last taking the rest.
std::vector<std::string_view> words(std::string_view text, std::size_t most) {
  std::vector<std::string_view> out;
  // Stops one word short of the limit so that the rest stays whole. Two spaces in a row yield an
  // empty word, which the callers' checks refuse except inside a key name.
  while (out.size() + 1 < most) {
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) break;
    out.push_back(text.substr(0, space));
    text.remove_prefix(space + 1);
  }
  out.push_back(text);
  return out;
}

std::optional<machine::Event> key(std::string_view flags, std::string_view name) {
  if (name.empty() || name.size() > max_key_name) return std::nullopt;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
  common::DomKey dom{nullptr};
  if (flags != "-") {
    std::size_t at = 0;
    // Walks the flags in their one legal order, each at most once. "ca" is used up and sets both;
    // "ac" stops after a, leaving at as 1 of 2, and is refused below.
    for (char want : {'c', 'a', 'm'}) {
      if (at < flags.size() && flags[at] == want) {
        (want == 'c' ? dom.ctrl : want == 'a' ? dom.alt : dom.meta) = true;
        ++at;
      }
    }
    if (flags.empty() || at != flags.size()) return std::nullopt;
  }
  // The view has no terminating zero, so the name is copied; the copy must outlive the lookup,
  // which reads it through dom.key.
  const std::string text(name);
  dom.key = text.c_str();
  const int code = common::dos_code_of_dom_key(dom);
  if (code == 0) return std::nullopt;
  machine::Event event;
  event.kind = machine::Event::Kind::key;
  event.key = code;
  return event;
}

std::optional<machine::Event> pointer(machine::Event::Kind kind, const std::vector<std::string_view>& w) {
  if (w.size() != (kind == machine::Event::Kind::pointer_move ? 3u : 4u)) return std::nullopt;
  machine::Event event;
  event.kind = kind;
  // A malformed number comes back as -1 and falls to the same range check as a coordinate off the
  // screen.
  event.x = small_number(w[1]);
  event.y = small_number(w[2]);
  if (event.x < 0 || event.x >= machine::screen_width || event.y < 0 || event.y >= machine::screen_height)
    return std::nullopt;
  if (w.size() == 4) {
    event.button = small_number(w[3]);
    if (event.button < 0 || event.button > 2) return std::nullopt;
  }
  return event;
}

}  // namespace

std::optional<machine::Event> parse_control_message(std::string_view message) {
  if (message.empty() || message.size() > max_control_message) return std::nullopt;
  using Kind = machine::Event::Kind;
  // Keys are split apart from the rest because the name may itself contain spaces: the space bar
  // arrives as "key - " followed by one more space.
  if (message.substr(0, 4) == "key ") {
    const std::vector<std::string_view> w = words(message, 3);
    if (w.size() != 3) return std::nullopt;
    return key(w[1], w[2]);
  }
  // The limit is one above the longest pointer message, so a surplus word shows up in the count
  // and pointer() refuses it.
  const std::vector<std::string_view> w = words(message, 5);
  if (w[0] == "move") return pointer(Kind::pointer_move, w);
  if (w[0] == "down") return pointer(Kind::button_down, w);
  if (w[0] == "up") return pointer(Kind::button_up, w);
  return std::nullopt;
}

}  // namespace serve

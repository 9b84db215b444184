/*
 * Turns the text of the bar options into a BarsOptions, one option per call. A target is read from
 * the left: the wled shorthand first, then an optional format word, then the place, which is udp,
 * "-" or a path. The helpers report failure by returning false, and the parse functions add a
 * one-line message that quotes what the user typed. Nothing is opened or looked up here, so a
 * target that parses may still fail later.
 */
#include "machines/common/bars_out_options.h"

#include <algorithm>
#include <cctype>

namespace common {

namespace {

// Takes digits only, so "+5", "-1" and " 5" are refused. The six-digit cap keeps std::stoi from
// overflowing and throwing. `out` is written only on success, so a refused value leaves the
// default in place.
bool whole_number(const std::string& text, int least, int most, int& out) {
  if (text.empty() || text.size() > 6 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
    return false;
  const int n = std::stoi(text);
  if (n < least || n > most) return false;
  out = n;
  return true;
}

bool valid_port(const std::string& port) {
  int n = 0;
  return whole_number(port, 1, 65535, n);
}

// HOST:PORT, HOST[:PORT] when `port_optional`; HOST may be [v6].
bool split_host_port(const std::string& text, bool port_optional, std::string& host, std::string& port) {
  // When the text has no port, `port` is left as the caller set it; that is how a default port
  // gets through.
  std::string rest = text;
  if (!rest.empty() && rest.front() == '[') {
    // The brackets keep the colons of a v6 address apart from the one before the port:
    // "[::1]:9000" gives host "::1" and port "9000".
    auto close = rest.find(']');
    if (close == std::string::npos) return false;
    host = rest.substr(1, close - 1);
    rest = rest.substr(close + 1);
    if (rest.empty()) return port_optional && !host.empty();
    if (rest.front() != ':') return false;
    port = rest.substr(1);
  } else {
    // Splits at the last colon, so without brackets whatever follows it is taken as the port.
    auto colon = rest.rfind(':');
    if (colon == std::string::npos) {
      if (!port_optional) return false;
      host = rest;
    } else {
      host = rest.substr(0, colon);
      port = rest.substr(colon + 1);
    }
  }
  return !host.empty() && host.find_first_of(" \t/") == std::string::npos && valid_port(port);
}

// A word of letters and digits before the first ':' names a format (or udp, wled).
bool format_word(const std::string& text, std::string& word) {
  // Decides between a format and a path that contains a colon: "out:1" has the word "out", while
  // "./out:1" has none because of the '.' and '/', and so stays a path.
  auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  word = text.substr(0, colon);
  return std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

// `text` is what remains after a format prefix. target.text must be set already, since the
// messages quote the whole argument from it.
bool parse_place(const std::string& text, BarsTarget& target, std::string& error) {
  const std::string where = "--bars-out '" + target.text + "': ";
  if (text.empty()) {
    error = where + "no target";
    return false;
  }
  // Comes before the word check, which would otherwise report "udp" as an unknown format.
  if (text.rfind("udp:", 0) == 0) {
    target.kind = BarsTarget::Kind::udp;
    if (!split_host_port(text.substr(4), false, target.host, target.port)) {
      error = where + "needs udp:HOST:PORT with a port from 1 to 65535";
      return false;
    }
    return true;
  }
  std::string word;
  // Catches a second word after a format, as in "json:foo:x", instead of making a file called
  // "foo:x".
  if (format_word(text, word)) {
    error = where + "unknown format or target '" + word + "' (ascii, bin8, bin16, bin16m, json, wled, udp)";
    return false;
  }
  target.kind = text == "-" ? BarsTarget::Kind::standard_output : BarsTarget::Kind::path;
  target.path = text;
  return true;
}

}  // namespace

// Starts from a fresh target, so nothing of an earlier parse stays; after a failure it may be
// partly filled.
bool parse_bars_target(const std::string& text, BarsTarget& target, std::string& error) {
  target = BarsTarget{};
  target.text = text;
  // Needs the exact word or a colon after it, so "wledger" is still a path.
  if (text == "wled" || text.rfind("wled:", 0) == 0) {
    target.format = BarsFormat::wled;
    target.kind = BarsTarget::Kind::udp;
    target.multicast_ttl_one = true;
    target.host = "239.0.0.1";
    target.port = "11988";
    // Both "wled" and "wled:" keep the defaults. "wled:lamp" replaces the host alone,
    // "wled:lamp:5000" the port as well.
    if (text.size() > 5 && !split_host_port(text.substr(5), true, target.host, target.port)) {
      error = "--bars-out '" + text + "': needs wled[:HOST[:PORT]] with a port from 1 to 65535";
      return false;
    }
    if (target.port.empty()) target.port = "11988";
    return true;
  }
  std::string word, place = text;
  if (format_word(text, word) && word != "udp") {
    auto format = bars_format_named(word);
    if (!format || *format == BarsFormat::wled) {
      error =
          "--bars-out '" + text + "': unknown format '" + word + "' (ascii, bin8, bin16, bin16m, json, wled)";
      return false;
    }
    target.format = *format;
    // "json:udp:lamp:9000" leaves "udp:lamp:9000" as the place; the 1 skips the colon.
    place = text.substr(word.size() + 1);
  }
  return parse_place(place, target, error);
}

bool is_bars_option(const std::string& name, bool with_delay) {
  return name == "--bars-out" || name == "--bars" || name == "--bars-max" ||
         (with_delay && name == "--delay");
}

// Targets add up over repeated options, while for the numbers the last value wins. --delay is read
// here whatever the machine; is_bars_option is what leaves it out.
bool parse_bars_option(const std::string& name, const std::string& value, BarsOptions& options,
                       std::string& error) {
  if (name == "--bars-out") {
    BarsTarget target;
    if (!parse_bars_target(value, target, error)) return false;
    options.targets.push_back(target);
    return true;
  }
  // One row per numeric option: its limits and the member it fills, so all three share one check
  // and one message.
  struct Range {
    const char* name;
    int least, most;
    int BarsOptions::*field;
  };
  for (const Range& r : {Range{"--bars", 2, max_bars, &BarsOptions::bars},
                         Range{"--bars-max", 1, 65535, &BarsOptions::bars_max},
                         Range{"--delay", 0, max_delay_ms, &BarsOptions::delay_ms}}) {
    if (name != r.name) continue;
    if (whole_number(value, r.least, r.most, options.*(r.field))) return true;
    error = name + " needs a whole number from " + std::to_string(r.least) + " to " + std::to_string(r.most) +
            ", not '" + value + "'";
    return false;
  }
  error = "unknown option '" + name + "'";
  return false;
}

// The limits and defaults are spelled out in this text, so a change to max_bars, max_delay_ms or a
// default must be made here too.
std::string bars_usage(bool with_delay) {
  std::string text =
      "  --bars-out [FORMAT:]TARGET\n"
      "                      send each frame's bar values (repeatable): FORMAT ascii\n"
      "                      (default), bin8, bin16, bin16m or json; TARGET - (standard\n"
      "                      output), a file or FIFO (made when missing), udp:HOST:PORT,\n"
      "                      or wled[:HOST[:PORT]] (WLED sound sync, default\n"
      "                      239.0.0.1:11988)\n"
      "  --bars N            N bars (2 to 256) log-spaced over the spectrum instead of\n"
      "                      the 14 bars shown\n"
      "  --bars-max N        the value of a bar at the top of the graph in ascii and\n"
      "                      json (1 to 65535, default 1000)\n";
  if (with_delay)
    text +=
        "  --delay MS          show the window and send the outputs MS milliseconds late\n"
        "                      (0 to 2000), for speakers that lag\n";
  return text;
}

}  // namespace common

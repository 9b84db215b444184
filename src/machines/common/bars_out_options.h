// The bar-output options every machine's app takes: --bars-out, --bars,
// --bars-max and (real-time machines) --delay.
#pragma once

#include <string>
#include <vector>

#include "machines/common/bars_out_format.h"

namespace common {

struct BarsTarget {
  enum class Kind { standard_output, path, udp };
  std::string text;  // as given, for messages
  BarsFormat format = BarsFormat::ascii;
  Kind kind = Kind::standard_output;
  std::string path;
  std::string host;
  std::string port;
  bool multicast_ttl_one = false;  // wled targets
};

struct BarsOptions {
  std::vector<BarsTarget> targets;
  int bars = 0;  // 0: the 14 bars as drawn
  int bars_max = 1000;
  int delay_ms = 0;
};

constexpr int max_bars = 256;
constexpr int max_delay_ms = 2000;

// "[FORMAT:]TARGET": TARGET "-", a path, udp:HOST:PORT, or wled[:HOST[:PORT]].
// False with a one-line reason.
bool parse_bars_target(const std::string& text, BarsTarget& target, std::string& error);

// Whether NAME is one of the options (--delay only when `with_delay`).
bool is_bars_option(const std::string& name, bool with_delay);
// Reads one option's value into `options`; false with a one-line reason.
bool parse_bars_option(const std::string& name, const std::string& value, BarsOptions& options,
                       std::string& error);

// The --help lines of the options.
std::string bars_usage(bool with_delay);

}  // namespace common

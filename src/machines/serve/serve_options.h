// The --serve options: where the live page listens, and whether its pages
// may send keys and mouse input (--serve-control).
#pragma once

#include <string>
#include <vector>

namespace serve {

struct ServeOptions {
  bool on = false;
  std::string address = "127.0.0.1";
  int port = 0;
  bool control = false;
};

// Parses `[ADDR:]PORT` (ADDR an IPv4 address; PORT 1..65535, or 0 for any).
bool parse_serve_address(const std::string& value, ServeOptions& options, std::string& error);

// Takes `--serve VALUE`, `--serve=VALUE` and `--serve-control` out of `args`,
// leaving the rest for the program's own parser. False with a one-line reason
// for a bad value, or for --serve-control without --serve.
bool take_serve_options(std::vector<std::string>& args, ServeOptions& options, std::string& error);

// The --help lines.
const char* serve_usage();
// `usage` with the --serve lines put before its --help line.
std::string with_serve_usage(const std::string& usage);

}  // namespace serve

/*
 * Picks the serve options out of the command line and fits their help into the program's.
 * take_serve_options hands each address to parse_serve_address, which writes to the options only
 * after both the port and the address have passed.
 */
#include "machines/serve/serve_options.h"

#include <arpa/inet.h>

#include <charconv>

namespace serve {

bool parse_serve_address(const std::string& value, ServeOptions& options, std::string& error) {
  const std::size_t colon = value.rfind(':');
  const std::string port = colon == std::string::npos ? value : value.substr(colon + 1);
  const std::string address = colon == std::string::npos ? "127.0.0.1" : value.substr(0, colon);
  int number = -1;
  // from_chars stops at the first character that is not part of a number, so 80x is caught by
  // comparing end with the end of the text.
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || number < 0 || number > 65535) {
    error = "--serve needs [ADDR:]PORT with a port from 0 to 65535, not '" + value + "'";
    return false;
  }
  in_addr parsed{};
  if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) {
    error = "--serve: '" + address + "' is not an IPv4 address";
    return false;
  }
  options.on = true;
  options.address = address;
  options.port = number;
  return true;
}

bool take_serve_options(std::vector<std::string>& args, ServeOptions& options, std::string& error) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The -- and all that follows stay for the program's own parser, even a later --serve.
    if (arg == "--") {
      rest.insert(rest.end(), args.begin() + long(i), args.end());
      break;
    }
    if (arg == "--serve-control") {
      options.control = true;
    } else if (arg == "--serve") {
      if (i + 1 >= args.size()) {
        error = "--serve needs [ADDR:]PORT";
        return false;
      }
      if (!parse_serve_address(args[++i], options, error)) return false;
    } else if (arg.rfind("--serve=", 0) == 0) {
      if (!parse_serve_address(arg.substr(8), options, error)) return false;
    } else {
      rest.push_back(arg);
    }
  }
  // Tested after the loop so that --serve-control may come before --serve.
  if (options.control && !options.on) {
    error = "--serve-control needs --serve [ADDR:]PORT";
    return false;
  }
  // args changes only on success; after a failure it is still the full list.
  args = std::move(rest);
  return true;
}

const char* serve_usage() {
  return "  --serve [ADDR:]PORT serve the live picture and bars to browsers on ADDR\n"
         "                      (127.0.0.1 unless given): /, /overlay, /bars\n"
         "  --serve-control     let pages of the same origin send keys and mouse input\n";
}

std::string with_serve_usage(const std::string& usage) {
  // The match begins at the newline, so at + 1 is the start of the --help line.
  std::size_t at = usage.find("\n  --help");
  at = at == std::string::npos ? usage.size() : at + 1;
  return usage.substr(0, at) + serve_usage() + usage.substr(at);
}

}  // namespace serve

// What an input (Mic or Aux) records, as --mic and --aux name it, and the
// server's sources and playing applications it is matched against.
#pragma once

#include <string>
#include <vector>

namespace capture {

struct Source {
  enum class Kind {
    standard,  // the input's default: the default input (Mic), the default output's monitor (Aux)
    monitor,   // the default output's monitor
    none,      // nothing (silence)
    device,    // a source by its server name or description
    app,       // every stream of the applications called `name`
  };
  Kind kind = Kind::standard;
  std::string name;
};

// "default", "monitor", "none", "app:NAME" or a device. False with a reason.
bool parse_source(const std::string& text, Source& out, std::string& error);

struct ServerSource {
  std::string name;  // the server's, unique
  std::string description;
  bool monitor = false;  // an output's monitor
};

// A source's description as listed: the k-th of equal descriptions numbered
// " (k)" from the second on (as SDL names them).
std::string listed_name(const std::vector<ServerSource>& sources, std::size_t index);

// The server name of the source called `wanted` (server name or listed
// name); empty when none is.
std::string find_source(const std::vector<ServerSource>& sources, const std::string& wanted);

// Whether a stream of the application with this name or binary is one that
// app:pattern records (ASCII case does not matter; either may be empty).
bool app_matches(const std::string& pattern, const std::string& app_name, const std::string& binary);

}  // namespace capture

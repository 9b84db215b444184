// The audio server's own view of its sources, where SDL's PulseAudio driver
// is in use: SDL names a device by its description alone, numbering equal
// descriptions ("Twin", "Twin (2)"), so a description does not tell which
// device is the default. The server's names do.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace desktop {

struct PulseSource {
  std::string name;  // the server's, unique
  std::string description;
};

struct PulseSources {
  std::vector<PulseSource> sources;  // in the server's order, as SDL lists them
  std::string default_source;        // server names
  std::string default_sink_monitor;
};

// Asks the PulseAudio server that SDL's driver reaches (never starting one);
// false when it does not answer within the deadline.
bool query_pulse_sources(PulseSources& out, std::chrono::milliseconds deadline);

// The name SDL gives the source with the server name `name`: its description,
// the k-th of equal descriptions numbered " (k)" from the second on. Empty
// when the server lists no such source.
std::string sdl_name_of(const std::vector<PulseSource>& sources, const std::string& name);

}  // namespace desktop

// One look at the sound server (PulseAudio's protocol, also pipewire-pulse):
// its sources, defaults and the applications playing now. Never starts a
// server; runs its own loop on the calling thread, bounded by a deadline.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "machines/capture/source.h"

namespace capture {

struct PlayingApp {
  std::string name;    // application.name
  std::string binary;  // application.process.binary
};

struct ServerListing {
  std::vector<ServerSource> sources;  // in the server's order
  std::string default_source;         // server names
  std::string default_sink_monitor;
  std::vector<PlayingApp> apps;  // one entry per distinct name and binary
};

// False when no server answers within the deadline.
bool list_server(ServerListing& out, std::chrono::milliseconds deadline);

// The --list-devices text: inputs, monitors, applications, the defaults.
std::string listing_text(const ServerListing& listing);

// Why an input's source cannot be recorded: a device the server does not
// list. Empty when it can (applications may start later). The reason points
// to `program`'s --list-devices.
std::string check_source(const Source& source, const ServerListing& listing,
                         const std::string& program = "tormeld");

}  // namespace capture

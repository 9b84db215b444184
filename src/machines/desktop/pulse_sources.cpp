/*
 * Copies the server's listing into the plain PulseSources form and works out, from the order of
 * that listing, the name under which SDL shows a given source.
 */
#include "machines/desktop/pulse_sources.h"

#include <algorithm>

#include "machines/capture/server_listing.h"

namespace desktop {

bool query_pulse_sources(PulseSources& out, std::chrono::milliseconds deadline) {
  capture::ServerListing listing;
  // Returning before anything is written leaves out as it was when the server gives no listing.
  if (!capture::list_server(listing, deadline)) return false;
  out.sources.clear();
  for (const capture::ServerSource& s : listing.sources) out.sources.push_back({s.name, s.description});
  out.default_source = listing.default_source;
  out.default_sink_monitor = listing.default_sink_monitor;
  return true;
}

std::string sdl_name_of(const std::vector<PulseSource>& sources, const std::string& name) {
  const auto it =
      std::find_if(sources.begin(), sources.end(), [&](const PulseSource& s) { return s.name == name; });
  if (it == sources.end()) return {};
  // Counts equal descriptions ahead of this source: with "Twin", "Other", "Twin", the third has
  // one before it and becomes "Twin (2)", while the first stays "Twin".
  const auto earlier = std::count_if(sources.begin(), it,
                                     [&](const PulseSource& s) { return s.description == it->description; });
  return earlier == 0 ? it->description : it->description + " (" + std::to_string(earlier + 1) + ")";
}

}  // namespace desktop

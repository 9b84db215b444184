// Checks on what a request names: the overlay's query and where a WebSocket
// comes from. Pure functions of the request's text.
#pragma once

#include <string>
#include <string_view>

namespace serve {

// /overlay?key=RRGGBB&crop=graph&scale=N (any order; other names are left to
// the page). False with a one-line reason for a bad value of a known name.
struct OverlayQuery {
  int key = -1;  // 0xRRGGBB, -1 for none
  bool crop_graph = false;
  int scale = 0;  // 1..99, 0 for the largest that fits
};
bool parse_overlay_query(std::string_view query, OverlayQuery& out, std::string& error);

// A browser's socket from the page's own origin: Origin is http://HOST as
// the Host header names it. No Origin (not a browser) counts as the same.
bool same_origin(const char* origin, const char* host);

// Host names an address (IPv4 or [IPv6], optional :PORT) or localhost: not a
// name that a page's own site could point at this machine later.
bool host_is_address(std::string_view host);

}  // namespace serve

/*
 * Judges request text without looking up any name. The small helpers report a bad value as -1, 0
 * or false, outside the range of good results, and the public functions turn that into a refusal,
 * for the overlay query with a reason.
 */
#include "machines/serve/request_checks.h"

#include <arpa/inet.h>

#include <cstring>

namespace serve {

namespace {

// Exactly six digits in either case: ff8000 gives 0xFF8000. Six digits fit an int, so -1 cannot be
// mistaken for a colour.
int hex_colour(std::string_view text) {
  if (text.size() != 6) return -1;
  int value = 0;
  for (char c : text) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// The first digit must be 1 to 9, so 0, 05 and 100 all give 0, which the caller takes as a
// refusal.
int scale_of(std::string_view text) {
  if (text.empty() || text.size() > 2 || text[0] < '1' || text[0] > '9') return 0;
  if (text.size() == 2 && (text[1] < '0' || text[1] > '9')) return 0;
  return text.size() == 1 ? text[0] - '0' : (text[0] - '0') * 10 + (text[1] - '0');
}

bool port_ok(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  for (char c : port)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

bool parse_overlay_query(std::string_view query, OverlayQuery& out, std::string& error) {
  // Starting from the defaults keeps nothing of an earlier query. When a name is repeated, its
  // last value stands.
  out = OverlayQuery{};
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // The last pair needs its own case: npos + 1 wraps to 0 and would leave the query as it was,
    // looping for ever.
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    const std::string_view name = pair.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
    if (name == "key") {
      if ((out.key = hex_colour(value)) < 0) {
        error = "key needs six hex digits (RRGGBB)";
        return false;
      }
    } else if (name == "crop") {
      if (value != "graph") {
        error = "crop can only be graph";
        return false;
      }
      out.crop_graph = true;
    } else if (name == "scale") {
      if ((out.scale = scale_of(value)) == 0) {
        error = "scale needs a whole number from 1 to 99";
        return false;
      }
    }
  }
  return true;
}

bool same_origin(const char* origin, const char* host) {
  if (origin == nullptr) return true;
  if (host == nullptr || std::strncmp(origin, "http://", 7) != 0) return false;
  return std::strcmp(origin + 7, host) == 0;
}

bool host_is_address(std::string_view host) {
  std::string name;
  // Brackets keep the colons of an IPv6 address apart from the port's: [::1]:8080 gives the name
  // ::1 and the rest :8080.
  if (!host.empty() && host[0] == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    name = std::string(host.substr(1, close - 1));
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty() && (rest[0] != ':' || !port_ok(rest.substr(1)))) return false;
    in6_addr parsed{};
    return inet_pton(AF_INET6, name.c_str(), &parsed) == 1;
  }
  const std::size_t colon = host.find(':');
  if (colon != std::string_view::npos && !port_ok(host.substr(colon + 1))) return false;
  name = std::string(host.substr(0, colon));
  if (name == "localhost") return true;
  in_addr parsed{};
  return inet_pton(AF_INET, name.c_str(), &parsed) == 1;
}

}  // namespace serve

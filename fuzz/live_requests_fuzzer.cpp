// libFuzzer target for what the live page's server reads from outside: a
// page's control messages, the overlay's query, a socket's Origin and Host,
// and the request path. The first byte picks the reader; any bytes must be
// read or refused without a fault, and whatever is taken lies in its range.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "machines/serve/control_message.h"
#include "machines/serve/request_checks.h"
#include "machines/serve/site.h"

namespace {

void control(std::string_view text) {
  const std::optional<machine::Event> e = serve::parse_control_message(text);
  if (!e) return;
  if (text.size() > serve::max_control_message) std::abort();
  using Kind = machine::Event::Kind;
  if (e->kind == Kind::key) {
    if (e->key <= 0 || e->key >= 512) std::abort();
    return;
  }
  if (e->x < 0 || e->x >= machine::screen_width || e->y < 0 || e->y >= machine::screen_height) std::abort();
  if (e->button < 0 || e->button > 2) std::abort();
}

void overlay(std::string_view query) {
  serve::OverlayQuery q;
  std::string error;
  if (!serve::parse_overlay_query(query, q, error)) {
    if (error.empty()) std::abort();
    for (char c : error)
      if (c < ' ' || c > '~') std::abort();
    return;
  }
  if (q.key < -1 || q.key > 0xFFFFFF || q.scale < 0 || q.scale > 99) std::abort();
}

// Origin, a line feed, Host.
void origin(std::string_view text) {
  const std::size_t cut = text.find('\n');
  const std::string origin(text.substr(0, cut));
  const std::string host(cut == std::string_view::npos ? "" : text.substr(cut + 1));
  if (origin.find('\0') != std::string::npos || host.find('\0') != std::string::npos) return;
  if (serve::same_origin(origin.c_str(), host.c_str()) && origin != "http://" + host) std::abort();
  if (serve::host_is_address(host) && host.empty()) std::abort();
}

void path(std::string_view text) {
  const serve::SiteFile* file = serve::site_file(text);
  if (file == nullptr) return;
  if (file->path != text || file->body.empty() || file->type.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0:
      control(text);
      break;
    case 1:
      overlay(text);
      break;
    case 2:
      origin(text);
      break;
    default:
      path(text);
      break;
  }
  return 0;
}

// The live page's HTTP server (civetweb) on its own threads: the site, the
// picture WebSocket (/live, which with --serve-control also takes the page's
// input) and the bar frames (/bars, WebSocket or
// Server-Sent Events). The frame loop only publishes into the feeds.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "machines/serve/feed.h"
#include "machines/serve/page_input.h"
#include "machines/serve/serve_options.h"

struct mg_context;
struct mg_connection;

namespace serve {

constexpr int max_clients = 16;

class LiveServer {
 public:
  // Null with a one-line reason when it cannot listen.
  static std::unique_ptr<LiveServer> start(const ServeOptions& options, std::string& error);
  ~LiveServer();

  int port() const { return port_; }
  Feed& pictures() { return pictures_; }
  Feed& bars() { return bars_; }
  // With --serve-control: what the pages send.
  bool control() const { return control_; }
  PageInput& input() { return input_; }

  // For civetweb's callbacks.
  struct Access;

 private:
  LiveServer() = default;
  bool take_slot();
  void give_slot() { --clients_; }

  mg_context* context_ = nullptr;
  int port_ = 0;
  Feed pictures_{1};
  Feed bars_{64};
  bool control_ = false;
  PageInput input_;
  std::atomic<int> clients_{0};
  std::atomic<bool> stopping_{false};
};

}  // namespace serve

namespace serve {

// Starts the server and says where on stderr (and, off loopback, that the
// picture can be seen from the network). Null with a one-line reason.
std::unique_ptr<LiveServer> start_live_server(const ServeOptions& options, const char* program,
                                              std::string& error);

}  // namespace serve

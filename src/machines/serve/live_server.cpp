#include "machines/serve/live_server.h"

#include <civetweb.h>

#include <cstring>
#include <mutex>
#include <thread>

#include "machines/serve/site.h"

namespace serve {

namespace {

constexpr int wait_step_ms = 200;

// One WebSocket client: a sender thread that writes what its feed offers.
struct WsClient {
  mg_connection* conn = nullptr;
  Feed* feed = nullptr;
  int opcode = MG_WEBSOCKET_OPCODE_BINARY;
  std::atomic<bool> stop{false};
  std::thread sender;
};

bool is_upgrade(mg_connection* conn) {
  const char* upgrade = mg_get_header(conn, "Upgrade");
  return upgrade != nullptr && strcasecmp(upgrade, "websocket") == 0;
}

// Same origin: no Origin (not a browser) or the page's own http://HOST.
bool same_origin(mg_connection* conn) {
  const char* origin = mg_get_header(conn, "Origin");
  if (origin == nullptr) return true;
  const char* host = mg_get_header(conn, "Host");
  return host != nullptr && std::string(origin) == std::string("http://") + host;
}

// A short plain-text answer that closes the connection.
int refuse(mg_connection* conn, int status, const std::string& text) {
  mg_response_header_start(conn, status);
  mg_response_header_add(conn, "Content-Type", "text/plain; charset=utf-8", -1);
  mg_response_header_add(conn, "Content-Length", std::to_string(text.size()).c_str(), -1);
  mg_response_header_add(conn, "Connection", "close", -1);
  mg_response_header_send(conn);
  mg_write(conn, text.data(), text.size());
  return status;
}

const std::string too_many = "At most " + std::to_string(max_clients) + " clients\n";

int quiet_log(const mg_connection*, const char*) { return 1; }

}  // namespace

struct LiveServer::Access {
  static int begin_request(mg_connection* conn) {
    auto* server = static_cast<LiveServer*>(mg_get_user_data(mg_get_context(conn)));
    if (is_upgrade(conn) && server->clients_.load() >= max_clients) {
      // civetweb's header calls refuse a WebSocket request: the answer whole.
      mg_printf(conn,
                "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n"
                "Connection: close\r\n\r\n%s",
                int(too_many.size()), too_many.c_str());
      return 503;
    }
    return 0;
  }

  static int page(mg_connection* conn, void*) {
    const mg_request_info* request = mg_get_request_info(conn);
    const SiteFile* file = site_file(request->local_uri);
    if (file == nullptr) return refuse(conn, 404, "Not found\n");
    if (std::strcmp(request->request_method, "GET") != 0) return refuse(conn, 405, "Only GET\n");
    mg_response_header_start(conn, 200);
    mg_response_header_add(conn, "Content-Type", file->type.data(), int(file->type.size()));
    mg_response_header_add(conn, "Cache-Control", "no-store", -1);
    mg_response_header_add(conn, "X-Content-Type-Options", "nosniff", -1);
    mg_response_header_add(conn, "Content-Length", std::to_string(file->body.size()).c_str(), -1);
    mg_response_header_send(conn);
    mg_write(conn, file->body.data(), file->body.size());
    return 200;
  }

  // /bars without an upgrade: Server-Sent Events, one JSON frame an event.
  static int events(mg_connection* conn, void* data) {
    auto* server = static_cast<LiveServer*>(data);
    if (!server->take_slot()) return refuse(conn, 503, too_many);
    mg_response_header_start(conn, 200);
    mg_response_header_add(conn, "Content-Type", "text/event-stream", -1);
    mg_response_header_add(conn, "Cache-Control", "no-store", -1);
    mg_response_header_add(conn, "Access-Control-Allow-Origin", "*", -1);
    mg_response_header_add(conn, "Connection", "close", -1);
    mg_response_header_send(conn);
    uint64_t seen = server->bars_.newest();
    while (!server->stopping_) {
      Message m = server->bars_.next(seen, wait_step_ms);
      if (!m) continue;
      std::string event = "data: " + *m + "\n\n";
      if (mg_write(conn, event.data(), event.size()) <= 0) break;
    }
    server->give_slot();
    return 200;
  }

  static int ws_connect(const mg_connection* c, void* data) {
    auto* conn = const_cast<mg_connection*>(c);
    auto* server = static_cast<LiveServer*>(mg_get_user_data(mg_get_context(conn)));
    const bool pictures = data == &server->pictures_;
    // The picture is for the server's own pages; the bars for any page.
    if (pictures && !same_origin(conn)) return 1;
    if (!server->take_slot()) return 1;
    auto* client = new WsClient;
    client->conn = conn;
    client->feed = static_cast<Feed*>(data);
    client->opcode = pictures ? MG_WEBSOCKET_OPCODE_BINARY : MG_WEBSOCKET_OPCODE_TEXT;
    mg_set_user_connection_data(conn, client);
    return 0;
  }

  static void ws_ready(mg_connection* conn, void*) {
    auto* client = static_cast<WsClient*>(mg_get_user_connection_data(conn));
    auto* server = static_cast<LiveServer*>(mg_get_user_data(mg_get_context(conn)));
    client->sender = std::thread([client, server] {
      uint64_t seen = client->opcode == MG_WEBSOCKET_OPCODE_TEXT ? client->feed->newest() : 0;
      while (!client->stop && !server->stopping_) {
        Message m = client->feed->next(seen, wait_step_ms);
        if (!m) continue;
        if (mg_websocket_write(client->conn, client->opcode, m->data(), m->size()) <= 0) break;
      }
    });
  }

  // Read-only: what a page sends is ignored.
  static int ws_data(mg_connection*, int, char*, size_t, void*) { return 1; }

  static void ws_close(const mg_connection* c, void*) {
    auto* conn = const_cast<mg_connection*>(c);
    auto* client = static_cast<WsClient*>(mg_get_user_connection_data(conn));
    if (client == nullptr) return;
    auto* server = static_cast<LiveServer*>(mg_get_user_data(mg_get_context(conn)));
    client->stop = true;
    if (client->sender.joinable()) client->sender.join();
    mg_set_user_connection_data(conn, nullptr);
    delete client;
    server->give_slot();
  }
};

bool LiveServer::take_slot() {
  int now = clients_.load();
  while (now < max_clients)
    if (clients_.compare_exchange_weak(now, now + 1)) return true;
  return false;
}

std::unique_ptr<LiveServer> LiveServer::start(const ServeOptions& options, std::string& error) {
  static std::once_flag library;
  std::call_once(library, [] { mg_init_library(0); });
  std::unique_ptr<LiveServer> server(new LiveServer);
  const std::string ports = options.address + ":" + std::to_string(options.port);
  // A thread per connection: the clients, and a few for pages and refusals.
  const std::string threads = std::to_string(max_clients + 8);
  const char* settings[] = {"listening_ports",
                            ports.c_str(),
                            "num_threads",
                            threads.c_str(),
                            "request_timeout_ms",
                            "5000",
                            "websocket_timeout_ms",
                            "5000",
                            "enable_websocket_ping_pong",
                            "yes",
                            "max_request_size",
                            "16384",
                            "enable_directory_listing",
                            "no",
                            nullptr};
  mg_callbacks callbacks{};
  callbacks.begin_request = Access::begin_request;
  callbacks.log_message = quiet_log;
  mg_init_data init{};
  init.callbacks = &callbacks;
  init.user_data = server.get();
  init.configuration_options = settings;
  char message[256] = "";
  mg_error_data failure{};
  failure.text = message;
  failure.text_buffer_size = sizeof message;
  server->context_ = mg_start2(&init, &failure);
  if (server->context_ == nullptr) {
    error = "--serve " + ports + ": cannot listen" + (message[0] != '\0' ? std::string(": ") + message : "");
    return nullptr;
  }
  mg_server_port port{};
  if (mg_get_server_ports(server->context_, 1, &port) == 1) server->port_ = port.port;
  for (const char* path : {"/$", "/overlay$", "/live.js$"})
    mg_set_request_handler(server->context_, path, Access::page, nullptr);
  mg_set_request_handler(server->context_, "/bars$", Access::events, server.get());
  mg_set_websocket_handler(server->context_, "/live$", Access::ws_connect, Access::ws_ready, Access::ws_data,
                           Access::ws_close, &server->pictures_);
  mg_set_websocket_handler(server->context_, "/bars$", Access::ws_connect, Access::ws_ready, Access::ws_data,
                           Access::ws_close, &server->bars_);
  return server;
}

LiveServer::~LiveServer() {
  stopping_ = true;
  pictures_.close();
  bars_.close();
  if (context_ != nullptr) mg_stop(context_);
}

}  // namespace serve

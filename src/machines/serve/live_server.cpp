/*
 * Serves the pages, the picture socket /live and the bars feed /bars through civetweb, whose
 * threads call the static functions of Access. Each streaming client takes one of max_clients
 * slots and holds it until its connection ends. Data flows from the two feeds to the clients: a
 * WebSocket client has a sender thread of its own, while an event stream is written from its
 * request handler. With control on, text messages on /live are parsed and pushed to input_.
 * Shutdown sets stopping_, closes the feeds and then stops civetweb.
 */
#include "machines/serve/live_server.h"

#include <civetweb.h>

#include <cstring>
#include <mutex>
#include <thread>

#include "machines/serve/control_message.h"
#include "machines/serve/request_checks.h"
#include "machines/serve/site.h"

namespace serve {

namespace {

// The longest a sender waits on its feed before it looks at its stop flags again.
constexpr int wait_step_ms = 200;

// One WebSocket client: a sender thread that writes what its feed offers.
struct WsClient {
  mg_connection* conn = nullptr;
  Feed* feed = nullptr;
  int opcode = MG_WEBSOCKET_OPCODE_BINARY;
  bool pictures = false;
  // Set by ws_close() on a civetweb thread and read by the sender thread, hence atomic.
  std::atomic<bool> stop{false};
  std::thread sender;
};

bool is_upgrade(mg_connection* conn) {
  const char* upgrade = mg_get_header(conn, "Upgrade");
  return upgrade != nullptr && strcasecmp(upgrade, "websocket") == 0;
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

// A nonzero return tells civetweb that the message has been dealt with, so it writes no log of its
// own.
int quiet_log(const mg_connection*, const char*) { return 1; }

// civetweb's header calls refuse a WebSocket request: the answer whole.
int refuse_upgrade(mg_connection* conn, int status, const char* reason, const std::string& text) {
  mg_printf(conn,
            "HTTP/1.1 %d %s\r\nContent-Type: text/plain\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s",
            status, reason, int(text.size()), text.c_str());
  return status;
}

// The picture's socket is for the server's own pages; with control, only
// under an address, so that no other site's name can come to point here.
bool picture_socket_allowed(mg_connection* conn, bool control) {
  const char* host = mg_get_header(conn, "Host");
  if (!same_origin(mg_get_header(conn, "Origin"), host)) return false;
  return !control || (host != nullptr && host_is_address(host));
}

}  // namespace

struct LiveServer::Access {
  // Runs before any handler; 0 lets civetweb carry on, while a status means the answer has been
  // sent. Upgrades are refused here because ws_connect() can only drop the connection, without a
  // reason the client could read. The count is only looked at: the slot itself is taken in
  // ws_connect(), which can still refuse when others got there first.
  static int begin_request(mg_connection* conn) {
    auto* server = static_cast<LiveServer*>(mg_get_user_data(mg_get_context(conn)));
    if (!is_upgrade(conn)) return 0;
    if (std::strcmp(mg_get_request_info(conn)->local_uri, "/live") == 0 &&
        !picture_socket_allowed(conn, server->control_))
      return refuse_upgrade(conn, 403, "Forbidden", "Only the server's own pages\n");
    if (server->clients_.load() >= max_clients)
      return refuse_upgrade(conn, 503, "Service Unavailable", too_many);
    return 0;
  }

  static int page(mg_connection* conn, void*) {
    const mg_request_info* request = mg_get_request_info(conn);
    const SiteFile* file = site_file(request->local_uri);
    if (file == nullptr) return refuse(conn, 404, "Not found\n");
    if (std::strcmp(request->request_method, "GET") != 0) return refuse(conn, 405, "Only GET\n");
    OverlayQuery query;
    std::string bad;
    // Only the overlay's query is checked, so that a bad option is answered with a 400 naming it
    // rather than with the page. A request without a query string has a null pointer here, which
    // is read as empty.
    if (file->path == "/overlay" &&
        !parse_overlay_query(request->query_string ? request->query_string : "", query, bad))
      return refuse(conn, 400, "/overlay: " + bad + "\n");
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
    // Starts after the newest frame, so the client waits for the next one. While nothing has been
    // published this is 0, and the first message arrives through the feed's catch-up path.
    uint64_t seen = server->bars_.newest();
    while (!server->stopping_) {
      Message m = server->bars_.next(seen, wait_step_ms);
      // Null means a timeout or a closed feed; going round again checks stopping_, which the
      // destructor sets before it closes the feeds, so this does not spin. A client that has left
      // is noticed only when a write fails.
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
    // The handler data is the feed the path was registered with, so its address tells /live from
    // /bars.
    const bool pictures = data == &server->pictures_;
    // The picture is for the server's own pages; the bars for any page.
    if (pictures && !picture_socket_allowed(conn, server->control_)) return 1;
    // From here the slot belongs to the client object, and ws_close() gives it back. A nonzero
    // return refuses the handshake.
    if (!server->take_slot()) return 1;
    auto* client = new WsClient;
    client->conn = conn;
    client->feed = static_cast<Feed*>(data);
    client->opcode = pictures ? MG_WEBSOCKET_OPCODE_BINARY : MG_WEBSOCKET_OPCODE_TEXT;
    client->pictures = pictures;
    mg_set_user_connection_data(conn, client);
    return 0;
  }

  // Starts the sender once the handshake is done, since nothing may be written to the socket
  // before. The thread uses client and server by pointer, so both must outlive it: ws_close()
  // joins it before deleting the client.
  static void ws_ready(mg_connection* conn, void*) {
    auto* client = static_cast<WsClient*>(mg_get_user_connection_data(conn));
    auto* server = static_cast<LiveServer*>(mg_get_user_data(mg_get_context(conn)));
    client->sender = std::thread([client, server] {
      // The page offers its input only when told it may.
      static const char control[] = "control";
      if (client->pictures && server->control_ &&
          mg_websocket_write(client->conn, MG_WEBSOCKET_OPCODE_TEXT, control, sizeof control - 1) <= 0)
        return;
      // Bars start with the next frame. Pictures start from 0, which makes the feed answer with
      // its catch-up message at once, so a new page need not wait for a change or begin with a
      // partial update.
      uint64_t seen = client->opcode == MG_WEBSOCKET_OPCODE_TEXT ? client->feed->newest() : 0;
      while (!client->stop && !server->stopping_) {
        Message m = client->feed->next(seen, wait_step_ms);
        if (!m) continue;
        if (mg_websocket_write(client->conn, client->opcode, m->data(), m->size()) <= 0) break;
      }
    });
  }

  // Read-only unless --serve-control; then a picture client's text messages
  // are its input. Everything else a page sends is ignored.
  static int ws_data(mg_connection* conn, int flags, char* data, size_t size, void*) {
    auto* client = static_cast<WsClient*>(mg_get_user_connection_data(conn));
    auto* server = static_cast<LiveServer*>(mg_get_user_data(mg_get_context(conn)));
    // Returning 1 keeps the connection open, so input that is not wanted is dropped without losing
    // the client.
    if (client == nullptr || !client->pictures || !server->control_) return 1;
    // A whole text message in one frame: a fragment's start is not a message.
    if ((flags & 0x0F) != MG_WEBSOCKET_OPCODE_TEXT || (flags & 0x80) == 0) return 1;
    // Flags of 0x81, the final bit plus the text opcode, get this far; 0x01, the start of a
    // fragmented text, does not. The data has no terminating zero, so its size goes along. A
    // message that does not parse pushes nothing.
    if (const std::optional<machine::Event> event = parse_control_message(std::string_view(data, size)))
      server->input_.push(*event);
    return 1;
  }

  // The order matters: stop ends the sender's loop, the join waits until it no longer uses client,
  // and only then is client deleted and the slot returned. The join may last for one feed wait or
  // for a write under way. A sender that was never started is not joinable.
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

// Raises the count only while it is below max_clients. When another thread changes it first, the
// exchange fails and reloads now, and the limit is tested again; with one slot left and two
// callers, one gets true and the other false. Each success must be matched by one give_slot().
bool LiveServer::take_slot() {
  int now = clients_.load();
  while (now < max_clients)
    if (clients_.compare_exchange_weak(now, now + 1)) return true;
  return false;
}

std::unique_ptr<LiveServer> LiveServer::start(const ServeOptions& options, std::string& error) {
  static std::once_flag library;
  // The library is set up once per process, however many servers are started.
  std::call_once(library, [] { mg_init_library(0); });
  std::unique_ptr<LiveServer> server(new LiveServer);
  server->control_ = options.control;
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
  // Callbacks that are given no server of their own find it through this pointer, so the object
  // must stay at this address while the context runs.
  init.user_data = server.get();
  init.configuration_options = settings;
  char message[256] = "";
  mg_error_data failure{};
  failure.text = message;
  failure.text_buffer_size = sizeof message;
  server->context_ = mg_start2(&init, &failure);
  // The server is destroyed on return, and its destructor skips mg_stop() because the context is
  // null.
  if (server->context_ == nullptr) {
    error = "--serve " + ports + ": cannot listen" + (message[0] != '\0' ? std::string(": ") + message : "");
    return nullptr;
  }
  mg_server_port port{};
  // Asks for the port really bound, which differs from the requested one when that was 0 and the
  // system chose.
  if (mg_get_server_ports(server->context_, 1, &port) == 1) server->port_ = port.port;
  // The closing $ ties each pattern to the end of the path, so /overlay/x does not match.
  for (const char* path : {"/$", "/overlay$", "/live.js$", "/examples/bars.html$"})
    mg_set_request_handler(server->context_, path, Access::page, nullptr);
  // /bars is registered twice: plain requests reach events(), which needs the server for its
  // slots, and upgrades reach the WebSocket handlers, which get the feed.
  mg_set_request_handler(server->context_, "/bars$", Access::events, server.get());
  mg_set_websocket_handler(server->context_, "/live$", Access::ws_connect, Access::ws_ready, Access::ws_data,
                           Access::ws_close, &server->pictures_);
  mg_set_websocket_handler(server->context_, "/bars$", Access::ws_connect, Access::ws_ready, Access::ws_data,
                           Access::ws_close, &server->bars_);
  return server;
}

// stopping_ comes first so that a sender woken by the closing feeds sees it and leaves its loop.
// mg_stop() then waits for civetweb's threads, which still use the feeds and the client count, so
// it must finish before the members are destroyed.
LiveServer::~LiveServer() {
  stopping_ = true;
  pictures_.close();
  bars_.close();
  if (context_ != nullptr) mg_stop(context_);
}

}  // namespace serve

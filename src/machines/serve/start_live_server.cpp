/*
 * Starts the server, then announces it with the port the server reports, since options.port may be
 * 0 for any.
 */
#include <cstdio>

#include "machines/serve/live_server.h"

namespace serve {

std::unique_ptr<LiveServer> start_live_server(const ServeOptions& options, const char* program,
                                              std::string& error) {
  std::unique_ptr<LiveServer> server = LiveServer::start(options, error);
  if (!server) return nullptr;
  std::fprintf(stderr, "%s: live page at http://%s:%d/\n", program, options.address.c_str(), server->port());
  if (options.address.rfind("127.", 0) != 0)
    std::fprintf(stderr, "%s: the live picture and bars are visible on the network at port %d\n", program,
                 server->port());
  return server;
}

}  // namespace serve

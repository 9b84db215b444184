// Messages made once for every client: the frame loop publishes, each client's
// sender takes the next one it has not seen. A client that falls behind the
// kept messages gets the catch-up message instead (the whole picture, or the
// newest), so memory stays bounded whatever the clients do.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace serve {

using Message = std::shared_ptr<const std::string>;

class Feed {
 public:
  // `kept`: messages a client may fall behind and still get each one.
  explicit Feed(std::size_t kept) : kept_(kept) {}

  // `catch_up` (may be empty) is what a client that missed messages gets;
  // made on demand, once per message number.
  void publish(Message message, std::function<Message()> catch_up = {});

  // Waits up to `timeout_ms` for a message after `seen` (0: none yet), which
  // it then advances. Null on timeout or after close().
  Message next(uint64_t& seen, int timeout_ms);

  void close();
  uint64_t newest() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t kept_;
  std::deque<Message> messages_;  // numbers newest_ - size + 1 .. newest_
  uint64_t newest_ = 0;
  std::function<Message()> catch_up_;
  Message catch_up_made_;
  bool closed_ = false;
};

}  // namespace serve

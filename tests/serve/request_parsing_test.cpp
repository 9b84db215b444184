// What the live server reads from outside: the command line, the overlay's
// query, a socket's Origin and Host, and the control messages of a page.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "machines/serve/control_message.h"
#include "machines/serve/request_checks.h"
#include "machines/serve/serve_options.h"

namespace {

using Kind = machine::Event::Kind;

TEST(ServeOptions, TakesItsOwnOptionsAndLeavesTheRest) {
  // For a refused row only `ok` and `error` are compared; its other fields are fillers.
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::vector<std::string> rest;
    bool control;
    std::string address;
    int port;
    std::string error;
  };
  const Case cases[] = {
      {{"--mic", "x", "--serve", "8080"}, true, {"--mic", "x"}, false, "127.0.0.1", 8080, ""},
      {{"--serve=0.0.0.0:0", "--serve-control"}, true, {}, true, "0.0.0.0", 0, ""},
      {{"--serve-control", "--serve", "1"}, true, {}, true, "127.0.0.1", 1, ""},
      {{"--", "--serve", "1"}, true, {"--", "--serve", "1"}, false, "127.0.0.1", 0, ""},
      {{"--serve-control"}, false, {}, false, "", 0, "--serve-control needs --serve [ADDR:]PORT"},
      {{"--serve"}, false, {}, false, "", 0, "--serve needs [ADDR:]PORT"},
      {{"--serve", "65536"},
       false,
       {},
       false,
       "",
       0,
       "--serve needs [ADDR:]PORT with a port from 0 to 65535, not '65536'"},
      {{"--serve", "host:80"}, false, {}, false, "", 0, "--serve: 'host' is not an IPv4 address"},
  };
  for (const Case& c : cases) {
    // A copy, because the call takes its own options out of the vector it is given; what stays is
    // compared with `rest`.
    std::vector<std::string> args = c.args;
    serve::ServeOptions options;
    std::string error;
    ASSERT_EQ(serve::take_serve_options(args, options, error), c.ok) << c.args[0] << ": " << error;
    if (!c.ok) {
      EXPECT_EQ(error, c.error);
      continue;
    }
    EXPECT_EQ(args, c.rest);
    EXPECT_EQ(options.control, c.control);
    if (c.port != 0 || options.on) {
      EXPECT_EQ(options.address, c.address);
      EXPECT_EQ(options.port, c.port);
    }
  }
  EXPECT_NE(serve::with_serve_usage("x\n  --help  h\n").find("--serve-control"), std::string::npos);
}

TEST(ControlMessage, ReadsEachEventAndIgnoresEverythingElse) {
  struct Case {
    std::string text;
    std::optional<machine::Event> event;
  };
  // Both helpers put 0 in the fields their event has no use for. The loop compares all five
  // fields, so a value left in an unused one fails too.
  auto key = [](int code) { return machine::Event{Kind::key, code, 0, 0, 0}; };
  auto at = [](Kind kind, int x, int y, int button) { return machine::Event{kind, 0, x, y, button}; };
  // Keys without a character are expected as 256 plus a code: ArrowUp is 328, ArrowLeft with the c
  // flag 371. Numbers are taken in one spelling only, with no sign, leading zero or extra blank,
  // and positions end at 639 and 479. The row with a NUL gives its length, 9, since a string built
  // from the literal alone would stop at "move 1". The last row exceeds max_control_message by its
  // six-character prefix.
  const Case cases[] = {
      {"key - a", key('a')},
      {"key - ", std::nullopt},
      {"key -  ", key(' ')},
      {"key - ArrowUp", key(256 + 72)},
      {"key c ArrowLeft", key(256 + 115)},
      {"key - F10", key(256 + 68)},
      {"key - Escape", key(27)},
      {"key - \xC3\xA9", std::nullopt},  // not ASCII: no code
      {"key c a", std::nullopt},         // a browser shortcut
      {"key - Shift", std::nullopt},
      {"key x a", std::nullopt},
      {"key ac a", std::nullopt},  // flags out of order
      {"key  a", std::nullopt},
      {"key - a\tb", std::nullopt},
      {"key - " + std::string(30, 'A'), std::nullopt},
      {"move 0 0", at(Kind::pointer_move, 0, 0, 0)},
      {"move 639 479", at(Kind::pointer_move, 639, 479, 0)},
      {"move 640 0", std::nullopt},
      {"move 0 480", std::nullopt},
      {"move 01 2", std::nullopt},
      {"move -1 2", std::nullopt},
      {"move 1  2", std::nullopt},
      {"move 1 2 ", std::nullopt},
      {"move 1 2 0", std::nullopt},
      {"down 50 69 0", at(Kind::button_down, 50, 69, 0)},
      {"up 320 240 1", at(Kind::button_up, 320, 240, 1)},
      {"down 1 2 3", std::nullopt},
      {"down 1 2", std::nullopt},
      {"up 1 2 0 0", std::nullopt},
      {"click 1 2 0", std::nullopt},
      {"MOVE 1 2", std::nullopt},
      {"", std::nullopt},
      {std::string("move 1\0 2", 9), std::nullopt},
      {"key - " + std::string(serve::max_control_message, 'a'), std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<machine::Event> got = serve::parse_control_message(c.text);
    // Fatal, so that past the next line both optionals hold an event and may be dereferenced.
    ASSERT_EQ(got.has_value(), c.event.has_value()) << "'" << c.text << "'";
    if (!got) continue;
    // Cast to int so that a mismatch is printed as two numbers.
    EXPECT_EQ(int(got->kind), int(c.event->kind)) << c.text;
    EXPECT_EQ(got->key, c.event->key) << c.text;
    EXPECT_EQ(got->x, c.event->x) << c.text;
    EXPECT_EQ(got->y, c.event->y) << c.text;
    EXPECT_EQ(got->button, c.event->button) << c.text;
  }
}

TEST(OverlayQuery, TakesKnownNamesStrictlyAndLeavesOthers) {
  struct Case {
    std::string query;
    bool ok;
    int key, scale;
    bool crop;
  };
  // Without a parameter, key is -1, which no six hex digits can give, and scale is 0, which is
  // refused when written out. Scale runs from 1 to 99 without leading zeros. Unknown names and
  // empty parts are passed over, but a known name with a bad value refuses the whole query.
  // Percent escapes are not decoded, so %66 does not count as an f.
  const Case cases[] = {
      {"", true, -1, 0, false},
      {"crop=graph&key=FF00ff&scale=3", true, 0xFF00FF, 3, true},
      {"scale=99&t=123&&x", true, -1, 99, false},
      {"scale=0", false, -1, 0, false},
      {"scale=100", false, -1, 0, false},
      {"scale=07", false, -1, 0, false},
      {"scale=", false, -1, 0, false},
      {"key=ff00f", false, -1, 0, false},
      {"key=ff00fg", false, -1, 0, false},
      {"key", false, -1, 0, false},
      {"crop=menu", false, -1, 0, false},
      {"key=%66f00ff", false, -1, 0, false},
  };
  for (const Case& c : cases) {
    serve::OverlayQuery q;
    std::string error;
    ASSERT_EQ(serve::parse_overlay_query(c.query, q, error), c.ok) << c.query;
    if (!c.ok) {
      // Only the presence of a message is required; its wording is free to change.
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(q.key, c.key) << c.query;
    EXPECT_EQ(q.scale, c.scale) << c.query;
    EXPECT_EQ(q.crop_graph, c.crop) << c.query;
  }
}

TEST(SocketOrigin, OnlyThePagesOwnOriginAndAddressesForControl) {
  EXPECT_TRUE(serve::same_origin(nullptr, nullptr));  // not a browser
  EXPECT_TRUE(serve::same_origin("http://127.0.0.1:8080", "127.0.0.1:8080"));
  EXPECT_FALSE(serve::same_origin("http://127.0.0.1:8081", "127.0.0.1:8080"));
  EXPECT_FALSE(serve::same_origin("https://127.0.0.1:8080", "127.0.0.1:8080"));
  EXPECT_FALSE(serve::same_origin("http://evil.example", "127.0.0.1:8080"));
  EXPECT_FALSE(serve::same_origin("http://127.0.0.1:8080", nullptr));
  EXPECT_FALSE(serve::same_origin("null", "127.0.0.1:8080"));

  // A page served under a host name has matching Origin and Host, so same_origin alone accepts it
  // whatever address the name leads to. This second check takes only literal addresses and
  // localhost, with or without a port.
  for (const char* host :
       {"127.0.0.1:8080", "127.0.0.1", "localhost:1", "192.168.1.2:80", "[::1]:8080", "[::1]"})
    EXPECT_TRUE(serve::host_is_address(host)) << host;
  // Near misses: localhost as the mere start of a longer name, a port that is empty, not all
  // digits or six digits long, an unclosed bracket, text after the bracket, and an address of
  // three parts.
  for (const char* host : {"", "evil.example:8080", "localhost.evil.example", "127.0.0.1:", "127.0.0.1:80x",
                           "127.0.0.1:123456", "[::1", "[::1]x", "[evil]:80", "1.2.3:80"})
    EXPECT_FALSE(serve::host_is_address(host)) << host;
}

}  // namespace

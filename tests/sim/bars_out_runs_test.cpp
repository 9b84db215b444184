// tormeld-sim's bar outputs read back against the trace of the same run, and
// WLED sound-sync packets received on the loopback interface.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "support/sim_run.h"

namespace {

using testing_support::int_array;
using testing_support::lines_of;
using testing_support::run_sim;
using testing_support::ScratchDir;
using testing_support::slurp;

// What the documentation says a bar is: 450 is 0, the graph top (row 100 with
// the menu bar) is MAX; Normal mode.
long expected(int row, long max) { return std::lround(std::clamp((450.0 - row) / 350.0, 0.0, 1.0) * max); }

// The uint8_t casts keep bytes of 0x80 and above from being sign-extended where char is signed.
// The low byte comes first: bytes 34 12 give 0x1234. Nothing checks the length, so callers assert
// the size of the string first.
unsigned u16(const std::string& s, std::size_t at) { return uint8_t(s[at]) | (uint8_t(s[at + 1]) << 8); }
uint32_t u32(const std::string& s, std::size_t at) { return u16(s, at) | (uint32_t(u16(s, at + 2)) << 16); }
// The bits are put together by value, so the byte order of the host does not matter. memcpy then
// moves them into the float without breaking the aliasing rules, as a pointer cast would.
float f32(const std::string& s, std::size_t at) {
  uint32_t bits = u32(s, at);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// One run writes all five outputs, so a frame of each can be compared with the same trace line.
// The rows in the trace are the reference: expected() turns each into the value that an output
// should hold.
TEST(BarsOutRuns, EveryFormatReadsBackAsTheTracesBars) {
  ScratchDir dir;
  const int frames = 120;
  auto r = run_sim({"--mic", "sweep:100:8000:3", "--frames", std::to_string(frames), "--trace",
                    (dir / "t.jsonl").string(), "--bars-out", (dir / "a.txt").string(), "--bars-out",
                    "bin8:" + (dir / "b8").string(), "--bars-out", "bin16:" + (dir / "b16").string(),
                    "--bars-out", "bin16m:" + (dir / "b16m").string(), "--bars-out",
                    "json:" + (dir / "j.jsonl").string(), "--bars-max", "500"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto trace = lines_of(slurp(dir / "t.jsonl"));
  auto ascii = lines_of(slurp(dir / "a.txt"));
  auto json = lines_of(slurp(dir / "j.jsonl"));
  const std::string b8 = slurp(dir / "b8"), b16 = slurp(dir / "b16"), b16m = slurp(dir / "b16m");
  ASSERT_EQ(trace.size(), std::size_t(frames));
  ASSERT_EQ(ascii.size(), trace.size());
  ASSERT_EQ(json.size(), trace.size());
  // These sizes guard the raw indexing in the loop. A frame has 14 bars: 14 bytes in bin8, 28 in
  // bin16. In bin16m an 8-byte header, "TMBF" and a 32-bit frame number, comes before the 28,
  // which makes 36.
  ASSERT_EQ(b8.size(), trace.size() * 14);
  ASSERT_EQ(b16.size(), trace.size() * 28);
  ASSERT_EQ(b16m.size(), trace.size() * 36);
  for (std::size_t f = 0; f < trace.size(); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f + 1));
    // expected() holds for Normal mode, so a frame in another mode would make the comparisons
    // below meaningless.
    ASSERT_EQ(testing_support::int_field(trace[f], "mode"), 1);
    auto bars = int_array(trace[f], "bars");
    std::string line;
    // The separator also follows the last value. Row 275 is halfway, (450 - 275) / 350 = 0.5, and
    // gives "250;" with the maximum of 500.
    for (int row : bars) line += std::to_string(expected(row, 500)) + ";";
    EXPECT_EQ(ascii[f], line);
    EXPECT_EQ(std::memcmp(b16m.data() + f * 36, "TMBF", 4), 0);
    EXPECT_EQ(u32(b16m, f * 36 + 4), f + 1);
    for (int i = 0; i < 14; ++i) {
      // The binary formats use the full range of their integers and ignore --bars-max 500, which
      // governs the text and JSON values. Row 275 gives 127.5, rounded to 128, in a byte and 32768
      // in 16 bits.
      EXPECT_EQ(uint8_t(b8[f * 14 + i]), expected(bars[i], 255));
      EXPECT_EQ(u16(b16, f * 28 + 2 * i), expected(bars[i], 65535));
      EXPECT_EQ(u16(b16m, f * 36 + 8 + 2 * i), expected(bars[i], 65535));
    }
    EXPECT_EQ(testing_support::int_field(json[f], "frame"), long(f + 1));
    EXPECT_EQ(testing_support::int_field(json[f], "t_ms"), testing_support::int_field(trace[f], "t_ms"));
    auto jbars = int_array(json[f], "bars");
    auto jbands = int_array(json[f], "bands");
    auto tbands = int_array(trace[f], "bands");
    ASSERT_EQ(jbars.size(), 14u);
    for (int i = 0; i < 14; ++i) {
      EXPECT_EQ(jbars[i], expected(bars[i], 500));
      EXPECT_EQ(jbands[i], expected(tbands[i], 500));
    }
    EXPECT_NE(json[f].find("\"labels\":[\"43Hz\",\"86Hz\",\"200Hz\""), std::string::npos);
    EXPECT_NE(json[f].find("\"mode_name\":\"Normal\",\"range\":1"), std::string::npos);
  }
}

TEST(BarsOutRuns, SpacedBarsFollowTheDisplayValues) {
  ScratchDir dir;
  auto r = run_sim({"--mic", "tone:1000", "--frames", "40", "--bars", "32", "--bars-out",
                    "json:" + (dir / "j.jsonl").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // The last of the 40 frames is read, when the tone has been playing for longest.
  auto last = lines_of(slurp(dir / "j.jsonl")).back();
  auto bars = int_array(last, "bars");
  ASSERT_EQ(bars.size(), 32u);
  // 1 kHz is display index 58; bar i starts at 2 * (639 / 2) ^ (i / 32): bar 18 holds 51 to 61.
  const auto loudest = std::max_element(bars.begin(), bars.end()) - bars.begin();
  // max_element returns the first of equal maxima, so a lower bar that merely ties with bar 18
  // fails the test too.
  EXPECT_EQ(loudest, 18);
  EXPECT_NE(last.find("\"peaks\":null"), std::string::npos);
}

// A receiver bound before the simulator starts. Datagrams wait in the kernel's buffer until the
// test reads them, which it does after the run has ended.
class UdpServer {
 public:
  UdpServer() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    // Zeroing leaves sin_port at 0, which asks the kernel for any free port. getsockname below
    // reads back the one it chose, so parallel tests do not collide.
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // A lost packet makes recv fail after two seconds instead of blocking the test for good.
    timeval tv = {2, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // Asks for 4 MiB, since a whole run's packets may queue up before the first is read.
    int big = 1 << 22;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
  }
  ~UdpServer() { ::close(fd_); }
  int port() const { return port_; }
  // Returns false on a timeout or an error and leaves packet as it was. The explicit length keeps
  // zero bytes inside the datagram.
  bool receive(std::string& packet) {
    char buf[2048];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n < 0) return false;
    packet.assign(buf, std::size_t(n));
    return true;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(BarsOutRuns, WledPacketsOfAToneLightItsChannelAndCountByOne) {
  UdpServer server;
  ScratchDir dir;
  const int frames = 60;
  auto r = run_sim({"--mic", "tone:1000:0.5", "--frames", std::to_string(frames), "--paced", "--bars-out",
                    "wled:127.0.0.1:" + std::to_string(server.port())});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> packets;
  std::string p;
  while (packets.size() < std::size_t(frames) && server.receive(p)) packets.push_back(p);
  // A shortfall shows here: the loop above stops at the first receive() that times out.
  ASSERT_EQ(packets.size(), std::size_t(frames));
  for (std::size_t i = 0; i < packets.size(); ++i) {
    const std::string& q = packets[i];
    // The highest read below is the four-byte float at offset 40, so 44 bytes are needed.
    ASSERT_EQ(q.size(), 44u);
    // Six bytes are compared so that the terminating zero is checked as well, where a string
    // comparison would stop before it.
    EXPECT_EQ(std::memcmp(q.data(), "00002\0", 6), 0);
    EXPECT_EQ(uint8_t(q[17]), uint8_t(i));  // the counter steps by one from 0
    if (i < 10) continue;                   // the tone has settled
    const uint8_t* fft = reinterpret_cast<const uint8_t*>(q.data() + 18);
    // The 16 channel bytes start at offset 18, and the 1 kHz tone must peak in channel 7, counted
    // from 0.
    EXPECT_EQ(std::max_element(fft, fft + 16) - fft, 7);
    EXPECT_NEAR(f32(q, 40), 1000.0f, 25.0f);
    EXPECT_GT(f32(q, 36), 0.0f);
    EXPECT_NEAR(f32(q, 8), 127.5f, 3.0f);  // half of full scale
    EXPECT_LE(uint8_t(q[16]), 1);
  }
}

TEST(BarsOutRuns, BadOutputsStopTheRunBeforeAnythingIsWritten) {
  ScratchDir dir;
  const std::string trace = (dir / "t.jsonl").string();
  // In order: an unknown format, a missing folder, a port above 65535, a maximum of 0, a single
  // bar, two clashes with files the run already uses, and two outputs that both claim standard
  // output.
  const std::vector<std::vector<std::string>> cases = {
      {"--bars-out", "yaml:" + (dir / "x").string()},
      {"--bars-out", (dir / "none/x").string()},
      {"--bars-out", "udp:127.0.0.1:99999"},
      {"--bars-max", "0"},
      {"--bars", "1"},
      {"--bars-out", trace},                          // the trace's own file
      {"--bars-out", (dir / "script.txt").string()},  // an input
      {"--bars-out", "-", "--pclog", "-"},
  };
  dir.write("script.txt", "100 key 27\n");
  for (const auto& extra : cases) {
    // These arguments ask for a trace as well. If its file is missing afterwards, the bad option
    // was found before any output was created.
    std::vector<std::string> args = {"--frames", "5",        "--trace",
                                     trace,      "--script", (dir / "script.txt").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    auto r = run_sim(args);
    EXPECT_EQ(r.status, 2) << extra.back();
    // One newline means one line of message, without a usage text after it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(testing_support::names_in(dir.path()), std::set<std::string>{"script.txt"}) << extra.back();
    EXPECT_EQ(slurp(dir / "script.txt"), "100 key 27\n");
  }
}

}  // namespace

// The bar outputs' writers: FIFO readers that come late, leave and return,
// or never read; options refused before anything is made.
#include "machines/common/bars_out.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/sim_run.h"

namespace {

using namespace std::chrono_literals;

// Rows count downwards: 450 is an empty bar and 100 a full one. With only bars[0] raised, the FIFO
// test below expects a line of 1000 followed by thirteen zeros.
machine::FrameReport silent_report() {
  machine::FrameReport r;
  r.mode = 1;
  r.menu = 1;
  for (int i = 0; i < 14; ++i) r.bars[i] = r.bands[i] = r.peaks[i] = 450;
  r.bars[0] = 100;  // the top of the graph
  return r;
}

// Null means refused, with the reason in error, whether the spec did not parse or the open itself
// failed. A bare path and one with a format prefix such as json: both go through here.
std::unique_ptr<common::BarsOut> open_out(const std::string& spec, std::string& error) {
  common::BarsOptions options;
  common::BarsTarget target;
  if (!common::parse_bars_target(spec, target, error)) return nullptr;
  options.targets.push_back(target);
  return common::BarsOut::open({options, "test", false}, error);
}

// Reads whole lines from a FIFO opened without blocking, for at most `wait`.
std::string read_some(int fd, std::chrono::milliseconds wait) {
  std::string got;
  auto end = std::chrono::steady_clock::now() + wait;
  char buf[4096];
  // The loop runs for the full time even once data has come, so the text may end in the middle of
  // a line.
  while (std::chrono::steady_clock::now() < end) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // Zero (no writer has the FIFO open) and -1 (nothing to read yet) are treated alike: try again
    // until the time is up.
    if (n > 0) got.append(buf, std::size_t(n));
    std::this_thread::sleep_for(5ms);
  }
  return got;
}

TEST(BarsOutFifo, ALateReaderGetsWholeLinesAndAReaderMayLeaveAndReturn) {
  testing_support::ScratchDir dir;
  const std::string path = (dir / "bars").string();
  std::string error;
  auto out = open_out(path, error);
  ASSERT_TRUE(out) << error;
  struct stat info = {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  for (int i = 0; i < 20; ++i) out->frame(silent_report());  // nobody reads: not held up

  for (int round = 0; round < 2; ++round) {  // come, read, leave; twice
    // Without O_NONBLOCK this open would wait until a writer had the FIFO open, and the feeding
    // thread starts only afterwards.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    std::atomic<bool> stop{false};
    // Frames have to keep coming while this thread reads, since those sent before the reader came
    // are no use to it.
    std::thread feed([&] {
      while (!stop) {
        out->frame(silent_report());
        std::this_thread::sleep_for(10ms);
      }
    });
    std::string got = read_some(fd, 700ms);
    stop = true;
    // The join comes before the checks: a failing ASSERT returns from the test, and destroying a
    // thread still joinable would end the whole program.
    feed.join();
    ::close(fd);
    auto lines = testing_support::lines_of(got);
    // A frame every 10 ms for 700 ms is at most about 70 lines. Asking for 5 leaves time for the
    // writer to notice the reader and for a slow host.
    ASSERT_GE(lines.size(), 5u) << "round " << round;
    // The last entry is left out because the reading may have stopped partway through it. The
    // first is checked, so a returning reader must not start with the tail of an old line.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      EXPECT_EQ(lines[i], "1000;0;0;0;0;0;0;0;0;0;0;0;0;0;") << "round " << round;
  }
  out->finish();
}

TEST(BarsOutFifo, AReaderThatNeverReadsCostsDroppedFramesNotTime) {
  testing_support::ScratchDir dir;
  const std::string path = (dir / "bars").string();
  // The FIFO is made beforehand here, so this also covers opening a path where one already exists.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  std::string error;
  auto out = open_out("json:" + path, error);
  ASSERT_TRUE(out) << error;
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);  // there, but takes nothing
  ASSERT_GE(fd, 0);
  std::this_thread::sleep_for(300ms);  // the writer finds the reader
  const int frames = 2000;             // far more than a pipe holds
  for (int i = 0; i < frames; ++i) out->frame(silent_report());
  // The reader's descriptor stays open until after finish(), so the pipe is full rather than
  // broken, and finish() must still return with nobody emptying it.
  out->finish();
  ::close(fd);
  ASSERT_EQ(out->dropped().size(), 1u);
  // One count per target. More than half of the 2000 frames must be dropped, yet not all of them,
  // as the first ones fit into the empty pipe.
  EXPECT_GT(out->dropped()[0], 1000u);
  EXPECT_LT(out->dropped()[0], uint64_t(frames));
}

TEST(BarsOutOptions, BadTargetsAndValuesAreOneLineAndMakeNothing) {
  testing_support::ScratchDir dir;
  struct Case {
    std::string option, value, says;
  };
  // Numbers sit just outside their limits where there is one: 1 and 257 for 2 to 256, 2001 for up
  // to 2000. Each message need only contain the text in says.
  const Case cases[] = {
      {"--bars-out", "xml:out.txt", "unknown format 'xml'"},
      {"--bars-out", "udp:127.0.0.1", "udp:HOST:PORT"},
      {"--bars-out", "udp:127.0.0.1:0", "udp:HOST:PORT"},
      {"--bars-out", "udp:127.0.0.1:70000", "udp:HOST:PORT"},
      {"--bars-out", "wled:127.0.0.1:port", "wled[:HOST[:PORT]]"},
      {"--bars-max", "0", "--bars-max needs a whole number from 1"},
      {"--bars", "1", "--bars needs a whole number from 2 to 256"},
      {"--bars", "257", "--bars needs a whole number from 2 to 256"},
      {"--delay", "2001", "--delay needs a whole number from 0 to 2000"},
  };
  for (const Case& c : cases) {
    common::BarsOptions options;
    std::string error;
    EXPECT_FALSE(common::parse_bars_option(c.option, c.value, options, error)) << c.value;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  // Checked when opened: a missing folder, one file twice.
  const std::string in_missing = (dir / "no/such/bars").string();
  const std::string twice = (dir / "twice").string();
  const std::pair<std::vector<std::string>, std::string> opened[] = {
      {{in_missing}, "does not exist"},
      {{twice, "json:" + twice}, "is the same file as"},
  };
  for (const auto& [specs, says] : opened) {
    common::BarsOptions options;
    std::string error;
    for (const std::string& s : specs) {
      common::BarsTarget t;
      // These specs are well formed, so parsing must accept them; only open() can see the missing
      // folder or the repeated path.
      ASSERT_TRUE(common::parse_bars_target(s, t, error)) << error;
      options.targets.push_back(t);
    }
    EXPECT_FALSE(common::BarsOut::open({options, "test", false}, error));
    EXPECT_NE(error.find(says), std::string::npos) << error;
  }
  // Holds for the repeated path too: its first target is fine by itself, so every target must be
  // checked before any FIFO is made.
  EXPECT_TRUE(testing_support::names_in(dir.path()).empty());
}

}  // namespace

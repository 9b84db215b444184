// A pipe kept in an unnamed temporary file: read again from the start as
// often as asked, bounded in size, and leaving nothing behind.
#include "machines/sim/spooled_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/sim_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;
using testing_support::slurp;

// `bytes` written into a pipe by a thread; the name of its reading end.
class Pipe {
 public:
  explicit Pipe(std::string bytes) {
    std::signal(SIGPIPE, SIG_IGN);  // the reader may stop early
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    read_ = fds[0];
    writer_ = std::thread([fd = fds[1], bytes = std::move(bytes)] {
      std::size_t done = 0;
      while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;  // the reader went
        done += static_cast<std::size_t>(n);
      }
      ::close(fd);
    });
  }
  ~Pipe() {
    ::close(read_);
    writer_.join();
  }
  std::string name() const { return "/proc/self/fd/" + std::to_string(read_); }

 private:
  int read_ = -1;
  std::thread writer_;
};

std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
  return s;
}

TEST(SpooledFile, APipeIsKeptWholeAndReadsAgainFromTheStart) {
  ScratchDir tmp;
  const std::string bytes = pattern(300'000);  // several pipe buffers
  Pipe pipe(bytes);
  EXPECT_TRUE(sim::reads_once(pipe.name()));
  std::string error;
  auto spooled = sim::spool(pipe.name(), "in.wav", 1 << 20, tmp.path(), error);
  ASSERT_TRUE(spooled) << error;
  EXPECT_FALSE(sim::reads_once(spooled->path()));
  EXPECT_EQ(slurp(spooled->path()), bytes);
  EXPECT_EQ(slurp(spooled->path()), bytes) << "each opening starts at the first byte";
  EXPECT_TRUE(testing_support::names_in(tmp.path()).empty()) << "the copy has no name";
}

TEST(SpooledFile, MoreThanTheLimitOrAnUnreadableInputIsOneLine) {
  ScratchDir tmp;
  Pipe pipe(pattern(70'000));
  std::string error;
  EXPECT_FALSE(sim::spool(pipe.name(), "big\x1b.wav", 65536, tmp.path(), error));
  EXPECT_EQ(error, "sound file 'big\\x1b.wav' holds more than 65536 bytes, the most kept from a pipe");
  EXPECT_FALSE(sim::spool((tmp / "missing").string(), "missing", 65536, tmp.path(), error));
  EXPECT_EQ(error, "cannot read sound file 'missing': No such file or directory");
  Pipe fits(pattern(10));
  EXPECT_FALSE(sim::spool(fits.name(), "x", 65536, tmp / "no-folder", error));
  EXPECT_EQ(error.rfind("cannot keep sound file 'x' in a temporary file: ", 0), 0u) << error;
  EXPECT_TRUE(testing_support::names_in(tmp.path()).empty());
}

TEST(SpooledFile, FilesAndDevicesThatReadAgainAreNotSpooled) {
  ScratchDir tmp;
  tmp.write("a.wav", "x");
  EXPECT_FALSE(sim::reads_once((tmp / "a.wav").string()));
  EXPECT_FALSE(sim::reads_once(tmp.path()));
  EXPECT_TRUE(sim::reads_once("/dev/null"));  // a character device: read as it comes
}

}  // namespace

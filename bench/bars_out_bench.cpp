// A bar output's latency as the frame loop sees it: from handing one frame's
// values to the output to the line arriving at a FIFO reader, the writer
// thread's wake-up and write included (the desktop's "written within 1 ms").
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "machines/common/bars_out.h"

namespace {

machine::FrameReport tone_report() {
  machine::FrameReport r;
  r.mode = 1;
  r.menu = 1;
  for (int i = 0; i < 14; ++i) r.bars[i] = r.bands[i] = r.peaks[i] = int16_t(450 - 20 * i);
  return r;
}

void BM_BarsOutFrameToReader(benchmark::State& state) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("tormeld-bench-bars-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string fifo = (dir / "bars").string();
  ::mkfifo(fifo.c_str(), 0600);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  common::BarsOptions options;
  common::BarsTarget target;
  std::string error;
  if (reader < 0 || !common::parse_bars_target("json:" + fifo, target, error)) {
    state.SkipWithError("no FIFO");
    return;
  }
  options.targets.push_back(target);
  auto out = common::BarsOut::open({options, "bench", false}, error);
  if (!out) {
    state.SkipWithError(error.c_str());
    return;
  }
  const machine::FrameReport report = tone_report();
  std::vector<double> micros;
  std::string pending;
  char buf[65536];
  // Reads lines until the one of frame `number` has come.
  auto read_until = [&](uint64_t number) {
    const std::string mark = "{\"frame\":" + std::to_string(number) + ",";
    for (;;) {
      const std::size_t end = pending.find('\n');
      if (end != std::string::npos) {
        const bool found = pending.compare(0, mark.size(), mark) == 0;
        pending.erase(0, end + 1);
        if (found) return true;
        continue;
      }
      const ssize_t n = ::read(reader, buf, sizeof buf);
      if (n <= 0) return false;
      pending.append(buf, std::size_t(n));
    }
  };
  // The output opens its FIFO within about 200 ms of a reader coming: frames
  // until one arrives, then the reader waits, as a status bar does.
  uint64_t sent = 0;
  for (int tries = 0; tries < 100 && pending.empty(); ++tries) {
    out->frame(report);
    ++sent;
    ::usleep(20'000);
    const ssize_t n = ::read(reader, buf, sizeof buf);
    if (n > 0) pending.append(buf, std::size_t(n));
  }
  if (pending.empty()) {
    state.SkipWithError("no frame came");
    return;
  }
  ::fcntl(reader, F_SETFL, ::fcntl(reader, F_GETFL) & ~O_NONBLOCK);
  if (!read_until(sent)) {
    state.SkipWithError("the frames came out of order");
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    out->frame(report);
    if (!read_until(++sent)) break;
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(micros.begin(), micros.end());
  if (!micros.empty()) {
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["max_us"] = micros.back();
  }
  out->finish();
  ::close(reader);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BarsOutFrameToReader)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

// Built with emscripten: every path of realfft this build has against the
// scalar path, bit for bit, on the blocks that meet the extreme values.
// Stands in for the run-time the FFT tables are allocated through.
#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "analysis/fft.h"
#include "analysis/realfft_paths.h"
#include "pc/console.h"
#include "pc/memory.h"
#include "pc/runtime.h"

// Runs realfft on a fixed set of 512-sample blocks under each vector path that can be selected,
// and compares the output exactly with realfft_scalar. The tables are initialised first, then each
// path is selected before realfft is called, since the selection decides what realfft runs. A
// timing of simd128 against scalar follows, for information only. The exit status is 0 only if
// simd128 is available and no checked path differed.
void* farmalloc(std::size_t bytes) { return std::malloc(bytes); }
int con_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = std::vprintf(format, args);
  va_end(args);
  return n;
}
namespace pc {
void exit_program(int status) { std::exit(status); }
}  // namespace pc

namespace {

constexpr int N = 512;
using Block = std::vector<int16_t>;

// Yields 764 blocks: 2 constant, 512 single-impulse, 200 random and 50 made only of extremes. The
// order matters because main picks its timing block by index.
std::vector<Block> hard_blocks() {
  std::vector<Block> blocks;
  for (int v : {-32768, 32767}) blocks.push_back(Block(N, int16_t(v)));
  for (int n = 0; n < N; ++n) {
    Block b(N, 0);
    b[n] = n % 2 == 0 ? -32768 : 32767;
    blocks.push_back(b);
  }
  // The fixed seed repeats the same blocks on every run, so a mismatch can be reproduced.
  std::mt19937 rng(7);
  for (int amplitude : {1, 300, 16000, 32768}) {
    // The upper bound is one less so that amplitude 32768 gives -32768..32767, exactly the int16_t
    // range; amplitude 1 gives only -1 and 0.
    std::uniform_int_distribution<int> sample(-amplitude, amplitude - 1);
    for (int i = 0; i < 50; ++i) {
      Block b(N);
      for (auto& s : b) s = int16_t(sample(rng));
      blocks.push_back(b);
    }
  }
  std::uniform_int_distribution<int> extreme(0, 1);
  for (int i = 0; i < 50; ++i) {
    Block b(N);
    for (auto& s : b) s = extreme(rng) ? 32767 : -32768;
    blocks.push_back(b);
  }
  return blocks;
}

// Best time of one transform (with the copy of its block) over many runs.
double best_ns(void (*transform)(int16_t*), const Block& input) {
  Block work(N);
  double best = 1e12;
  for (int trial = 0; trial < 300; ++trial) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) {
      // The transform works in place, so without this copy each pass would transform the previous
      // output.
      std::memcpy(work.data(), input.data(), N * sizeof(int16_t));
      transform(work.data());
    }
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    // The minimum discards trials slowed by other activity.
    best = std::min(best, took.count() / 100);
  }
  return best;
}

}  // namespace

int main() {
  analysis::InitializeFFT(N);
  const std::vector<Block> blocks = hard_blocks();
  int checked = 0, failed = 0;
  for (analysis::FftPath path :
       {analysis::FftPath::simd128, analysis::FftPath::sse2, analysis::FftPath::avx2}) {
    const char* name = analysis::fft_path_name(path);
    if (!analysis::select_fft_path(path)) {
      std::printf("%s: not in this build\n", name);
      continue;
    }
    int differ = 0;
    for (const Block& input : blocks) {
      // Each path overwrites its argument, so each gets its own copy.
      Block scalar = input, vector = input;
      analysis::realfft_scalar(scalar.data());
      analysis::realfft(vector.data());
      if (scalar != vector) ++differ;
    }
    std::printf("%s: %zu blocks, %d differ from the scalar path\n", name, blocks.size(), differ);
    ++checked;
    failed += differ != 0;
  }
  // Selected again because the loop may have left another path active.
  if (analysis::select_fft_path(analysis::FftPath::simd128)) {
    // Index 600 is past the first 514 blocks, at 86 among the random ones: amplitude 300.
    const double scalar = best_ns(analysis::realfft_scalar, blocks[600]);
    const double simd = best_ns(analysis::realfft, blocks[600]);
    std::printf("one transform, best of 300 x 100: scalar %.0f ns, simd128 %.0f ns (%.2fx)\n", scalar, simd,
                simd / scalar);
  }
  if (checked == 0 || analysis::fft_path_available(analysis::FftPath::simd128) == false) {
    std::printf("the simd128 path was not built\n");
    return 1;
  }
  return failed == 0 ? 0 : 1;
}

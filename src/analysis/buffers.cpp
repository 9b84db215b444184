// The recording blocks, the FFT work area and the window table: allocated once
// at start-up and kept for the whole run.
#include "analysis/buffers.h"

#include "pc/console.h"
#include "pc/memory.h"
#include "pc/runtime.h"

namespace analysis {

int16_t* buffer[2] = {nullptr, nullptr};
std::atomic<int16_t> flag[2];
int16_t* fftdata = nullptr;
int16_t* wind = nullptr;
int16_t lasty[639];
int16_t windfunc = 0;
double alpha = 0.0;

namespace {

int16_t* allocate_samples(int16_t n) {
  auto* block = static_cast<int16_t*>(farmalloc(static_cast<std::size_t>(n) * sizeof(int16_t)));
  if (block == nullptr) {
    con_printf("Unable to allocate enough memory for the buffers!\n");
    pc::exit_program(1);
  }
  return block;
}

}  // namespace

void setup_buffers(int16_t n) {
  buffer[0] = allocate_samples(n);
  flag[0] = 0;
  buffer[1] = allocate_samples(n);
  flag[1] = 0;
  fftdata = allocate_samples(n);
  wind = allocate_samples(n);
  for (auto& row : lasty) row = 450;
}

}  // namespace analysis

// Real FFTs of well-kept libraries on the benchmark block, for comparison.
#pragma once

#include <memory>

namespace bench {

// One real-input FFT of the windowed block per call of run().
class PeerFft {
 public:
  virtual ~PeerFft() = default;
  virtual void run() = 0;
  virtual float checksum() const = 0;  // keeps the result alive
};

// nullptr where the library was not found at build time.
std::unique_ptr<PeerFft> make_kissfft_real();
std::unique_ptr<PeerFft> make_fftw_real();

}  // namespace bench

/*
 * Resamples by sliding a tabulated low-pass kernel over a history of input samples. convert()
 * appends input, emits each output whose whole kernel span has arrived, and carries the rest over
 * in history_ and next_, so one stream can come in pieces of any length.
 */
#include "machines/browser/rate_converter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace browser {

RateConverter::RateConverter(double from, double to)
    : step_(from / to), cutoff_(std::min(1.0, to / from) * 0.95), reach_(taps_per_side / cutoff_) {
  // A Blackman-windowed sinc at the cutoff, tabulated once.
  const int size = static_cast<int>(std::ceil(reach_ * table_steps)) + 2;
  table_.resize(static_cast<std::size_t>(size));
  for (int k = 0; k < size; ++k) {
    const double t = double(k) / table_steps;
    if (t >= reach_) continue;
    const double x = std::numbers::pi * t * cutoff_;
    const double sinc = x == 0.0 ? 1.0 : std::sin(x) / x;
    const double phase = std::numbers::pi * t / reach_;
    const double window = 0.42 + 0.5 * std::cos(phase) + 0.08 * std::cos(2 * phase);
    table_[static_cast<std::size_t>(k)] = static_cast<float>(cutoff_ * sinc * window);
  }
  // Leading zeros let the first output centre on the first real sample, at index 34 in that
  // example.
  next_ = std::ceil(reach_);
  history_.assign(static_cast<std::size_t>(next_), 0.0f);
}

double RateConverter::kernel(double t) const {
  const double at = std::abs(t) * table_steps;
  const auto k = static_cast<std::size_t>(at);
  if (k + 1 >= table_.size()) return 0.0;
  const double f = at - double(k);
  return table_[k] + (table_[k + 1] - table_[k]) * f;
}

void RateConverter::convert(const int16_t* in, std::size_t n, std::vector<int16_t>& out) {
  history_.insert(history_.end(), in, in + n);
  // The strict test keeps last inside history_.
  while (next_ + reach_ < static_cast<double>(history_.size())) {
    const auto first = static_cast<std::size_t>(std::max(0.0, std::ceil(next_ - reach_)));
    const auto last = static_cast<std::size_t>(std::floor(next_ + reach_));
    double sum = 0.0;
    for (std::size_t i = first; i <= last; ++i) sum += history_[i] * kernel(next_ - double(i));
    out.push_back(static_cast<int16_t>(std::clamp(std::lround(sum), -32768L, 32767L)));
    next_ += step_;
  }
  // Keep only what the next outputs still reach back to.
  const double keep_from = std::max(0.0, std::floor(next_ - reach_) - 1.0);
  history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(keep_from));
  // Shifted with the erased samples, so it still names the same input position.
  next_ -= keep_from;
}

}  // namespace browser

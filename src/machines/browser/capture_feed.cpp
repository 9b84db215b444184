#include "machines/browser/capture_feed.h"

#include <algorithm>
#include <cmath>

namespace browser {

CaptureFeed::CaptureFeed(double capture_rate) : capture_rate_(capture_rate), aux_(2 * chunk_samples, 0) {
  if (std::abs(capture_rate - machine_rate) > 0.5) converter_.emplace(capture_rate, machine_rate);
}

void CaptureFeed::add(const int16_t* samples, std::size_t n) {
  if (converter_)
    converter_->convert(samples, n, held_);
  else
    held_.insert(held_.end(), samples, samples + n);
}

void CaptureFeed::add_converted(const int16_t* samples, std::size_t n) {
  held_.insert(held_.end(), samples, samples + n);
}

bool CaptureFeed::feed(machine::AudioSink* const& sink) {
  bool delivered = false;
  while (sink != nullptr && held() > 0) {
    const std::size_t missing = sink->samples_to_block_end();
    std::size_t piece = 0;
    if (missing > 0)
      piece = std::min(missing, held());
    else if (held() > hold_limit)
      piece = held() - hold_limit;  // no block queued for a while: the card keeps or drops them
    else
      break;
    piece = std::min(piece, chunk_samples);
    sink->deliver(held_.data() + taken_, aux_.data(), piece);
    taken_ += piece;
    delivered = true;
  }
  if (taken_ > 0 && (taken_ == held_.size() || taken_ >= chunk_samples)) {
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(taken_));
    taken_ = 0;
  }
  return delivered;
}

std::size_t CaptureFeed::capture_samples_for(std::size_t missing) const {
  if (missing <= held()) return missing == 0 ? 0 : 1;
  const double more = double(missing - held()) * capture_rate_ / machine_rate;
  return static_cast<std::size_t>(std::ceil(more)) + 1;
}

void CaptureFeed::clear() {
  held_.clear();
  taken_ = 0;
  if (converter_) converter_.emplace(capture_rate_, machine_rate);
}

}  // namespace browser

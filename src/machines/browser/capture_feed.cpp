/*
 * Buffers microphone and aux samples until the machine's sink asks for them. add() appends to two
 * parallel vectors, converting first where the rates differ; feed() hands over pieces from the
 * taken_ position, and add_silence() bypasses conversion. held_aux_ keeps two values for each one
 * in held_, so both must grow, shrink and be offset together.
 */
#include "machines/browser/capture_feed.h"

#include <algorithm>
#include <cmath>

namespace browser {

CaptureFeed::CaptureFeed(double capture_rate) : capture_rate_(capture_rate) {
  // Rates within half a hertz count as equal and leave the converters empty, which add() and
  // clear() test through converter_[0].
  if (std::abs(capture_rate - machine_rate) > 0.5)
    for (auto& converter : converter_) converter.emplace(capture_rate, machine_rate);
}

void CaptureFeed::add(const int16_t* mic, const int16_t* aux, std::size_t n) {
  if (!converter_[0]) {
    held_.insert(held_.end(), mic, mic + n);
    if (aux != nullptr)
      held_aux_.insert(held_aux_.end(), aux, aux + 2 * n);
    else
      held_aux_.resize(held_aux_.size() + 2 * n, 0);
    return;
  }
  const std::size_t before = held_.size();
  converter_[0]->convert(mic, n, held_);
  const std::size_t made = held_.size() - before;
  // Each side through its own converter: all three make the same count.
  split_.resize(n);
  for (int side = 0; side < 2; ++side) {
    for (std::size_t i = 0; i < n; ++i) split_[i] = aux != nullptr ? aux[2 * i + side] : 0;
    converted_[side].clear();
    converter_[1 + side]->convert(split_.data(), n, converted_[side]);
    converted_[side].resize(made, 0);
  }
  for (std::size_t i = 0; i < made; ++i) {
    held_aux_.push_back(converted_[0][i]);
    held_aux_.push_back(converted_[1][i]);
  }
}

void CaptureFeed::add_silence(std::size_t n) {
  held_.resize(held_.size() + n, 0);
  held_aux_.resize(held_aux_.size() + 2 * n, 0);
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
    sink->deliver(held_.data() + taken_, held_aux_.data() + 2 * taken_, piece);
    taken_ += piece;
    delivered = true;
  }
  // Erasing waits until the buffer is used up or 2048 samples are taken, so that small pieces do
  // not each shift the whole vector.
  if (taken_ > 0 && (taken_ == held_.size() || taken_ >= chunk_samples)) {
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(taken_));
    held_aux_.erase(held_aux_.begin(), held_aux_.begin() + static_cast<std::ptrdiff_t>(2 * taken_));
    taken_ = 0;
  }
  return delivered;
}

std::size_t CaptureFeed::capture_samples_for(std::size_t missing) const {
  if (missing <= held()) return missing == 0 ? 0 : 1;
  const double more = double(missing - held()) * capture_rate_ / machine_rate;
  // Rounded up plus one: 500 missing with 100 held at 44100 Hz gives 400 * 2 + 1 = 801.
  return static_cast<std::size_t>(std::ceil(more)) + 1;
}

void CaptureFeed::clear() {
  held_.clear();
  held_aux_.clear();
  taken_ = 0;
  // Fresh converters drop the history and phase of the old samples.
  if (converter_[0])
    for (auto& converter : converter_) converter.emplace(capture_rate_, machine_rate);
}

}  // namespace browser

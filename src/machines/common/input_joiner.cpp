/*
 * Queues both inputs and, after each push, sends what can be paired, then trims whichever queue
 * has grown beyond max_wait.
 */
#include "machines/common/input_joiner.h"

#include <algorithm>

namespace common {

void InputJoiner::set_aux_present(bool present) {
  aux_present_ = present;
  if (!present) aux_.clear();
  flush();
}

void InputJoiner::push_mic(const int16_t* samples, std::size_t n) {
  mic_.insert(mic_.end(), samples, samples + n);
  flush();
}

void InputJoiner::push_aux(const int16_t* frames, std::size_t n) {
  if (!aux_present_) return;
  aux_.insert(aux_.end(), frames, frames + 2 * n);
  flush();
}

void InputJoiner::clear() {
  mic_.clear();
  aux_.clear();
}

void InputJoiner::flush() {
  if (!aux_present_) {
    send(mic_.size(), false);
    return;
  }
  send(std::min(mic_.size(), aux_waiting()), true);
  // Runs after pairing, so only unmatched samples count: 3000 mic samples with 500 aux frames send
  // 500 pairs, then 452 with silence, and 2048 wait.
  if (mic_.size() > max_wait) send(mic_.size() - max_wait, false);
  if (aux_waiting() > max_wait) aux_.erase(aux_.begin(), aux_.end() - 2 * max_wait);
}

void InputJoiner::send(std::size_t n, bool with_aux) {
  std::size_t done = 0;
  while (done < n) {
    std::size_t length = std::min(step, n - done);
    // The pointers reach into the queues, so deliver_ must not push or clear here. Silence covers
    // only step frames, which bounds length.
    deliver_(mic_.data() + done, with_aux ? aux_.data() + 2 * done : silence_.data(), length);
    done += length;
  }
  mic_.erase(mic_.begin(), mic_.begin() + static_cast<std::ptrdiff_t>(n));
  if (with_aux) aux_.erase(aux_.begin(), aux_.begin() + static_cast<std::ptrdiff_t>(2 * n));
}

}  // namespace common

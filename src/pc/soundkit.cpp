// PCM capture of the kit: a queue of blocks filled from the machine's capture
// at interrupt time, with a ring for samples that find no block queued.
#include "pc/soundkit.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <mutex>

#include "machine/machine.h"
#include "pc/kit_ring.h"
#include "pc/mixer.h"
#include "pc/pclog.h"

namespace pc::kit {

namespace {

struct Block {
  int16_t* samples = nullptr;
  long length = 0;  // bytes
  PCMCallback callback = nullptr;
  std::size_t capacity() const { return static_cast<std::size_t>(length) / 2; }
};

// Blocks taken off the queue under the lock, reported after it. Each one
// leaves the queue, so there are never more than the queue holds.
struct Completed {
  std::array<Block, queue_entries> blocks{};
  std::size_t count = 0;
};

class Card final : public machine::AudioSink {
 public:
  // Machine side: interrupt time.
  void deliver(const int16_t* mic, const int16_t* aux, std::size_t n) override;
  std::size_t samples_to_block_end() const override;

  // Program side, under the lock.
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    running_ = false;
    clear_queue();
  }
  void close() {
    std::lock_guard lock(mutex_);
    open_ = running_ = false;
    clear_queue();
  }
  // False when the queue is full, or (unless starting) capture is not running.
  bool queue(const Block& block, bool start) {
    std::lock_guard lock(mutex_);
    if (!open_ || (!start && !running_) || count_ == queue_entries) return false;
    queue_[(first_ + count_) % queue_entries] = block;
    ++count_;
    if (start) running_ = true;
    return true;
  }
  Statistics statistics() const {
    std::lock_guard lock(mutex_);
    return statistics_;
  }
  void reset() {
    std::lock_guard lock(mutex_);
    open_ = running_ = false;
    clear_queue();
    statistics_ = {};
  }

 private:
  void clear_queue() {
    first_ = count_ = 0;
    filled_ = 0;
    ring_.clear();
  }
  // Moves samples into the block being filled; a full block is taken off the
  // queue into done. Returns how many samples were used.
  std::size_t fill(const int16_t* samples, std::size_t n, Completed& done);
  std::size_t fill_from_ring(Completed& done);
  void complete_front(Completed& done);

  mutable std::mutex mutex_;
  bool open_ = false;
  bool running_ = false;
  std::array<Block, queue_entries> queue_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  std::size_t filled_ = 0;  // samples already in the front block
  SampleRing<ring_samples> ring_;
  Statistics statistics_;
};

void Card::complete_front(Completed& done) {
  done.blocks[done.count++] = queue_[first_];
  first_ = (first_ + 1) % queue_entries;
  --count_;
  filled_ = 0;
  ++statistics_.blocks_completed;
}

std::size_t Card::fill(const int16_t* samples, std::size_t n, Completed& done) {
  std::size_t used = 0;
  while (used < n && count_ > 0) {
    Block& block = queue_[first_];
    std::size_t take = std::min(n - used, block.capacity() - filled_);
    std::copy_n(samples + used, take, block.samples + filled_);
    filled_ += take;
    used += take;
    if (filled_ == block.capacity()) complete_front(done);
  }
  return used;
}

std::size_t Card::fill_from_ring(Completed& done) {
  std::size_t moved = 0;
  while (!ring_.empty() && count_ > 0) {
    Block& block = queue_[first_];
    std::size_t take = ring_.pop(block.samples + filled_, block.capacity() - filled_);
    filled_ += take;
    moved += take;
    if (filled_ == block.capacity()) complete_front(done);
  }
  return moved;
}

void Card::deliver(const int16_t* mic, const int16_t* aux, std::size_t n) {
  constexpr std::size_t chunk = 256;
  bool completed = false;
  for (std::size_t start = 0; start < n; start += chunk) {
    std::size_t length = std::min(chunk, n - start);
    std::array<int16_t, chunk> samples;
    for (std::size_t i = 0; i < length; ++i)
      samples[i] = mixer::card_sample(mic[start + i], aux[2 * (start + i)], aux[2 * (start + i) + 1]);

    Completed done;
    {
      std::lock_guard lock(mutex_);
      if (!running_) break;  // not recording (yet): discarded
      statistics_.samples_captured += length;
      fill_from_ring(done);
      std::size_t used = ring_.empty() ? fill(samples.data(), length, done) : 0;
      for (std::size_t i = used; i < length; ++i)
        if (!ring_.push(samples[i])) ++statistics_.samples_dropped;
    }
    // Callbacks run outside the lock, so a callback may queue the next block.
    for (std::size_t i = 0; i < done.count; ++i)
      if (done.blocks[i].callback != nullptr)
        done.blocks[i].callback(done.blocks[i].samples, done.blocks[i].length);
    completed = completed || done.count > 0;
  }
  if (completed) machine::current().wake();
}

std::size_t Card::samples_to_block_end() const {
  std::lock_guard lock(mutex_);
  if (!running_ || count_ == 0) return 0;
  std::size_t missing = queue_[first_].capacity() - filled_;
  // Samples waiting in the ring complete it at the next delivery, which
  // needs at least one new sample.
  return missing > ring_.size() ? missing - ring_.size() : 1;
}

Card& card() {
  static Card instance;
  return instance;
}

std::mutex fault_mutex;
Fault fault = Fault::none;
int queue_calls_until_fault = 0;
std::string open_error;

bool fault_is(Fault f) {
  std::lock_guard lock(fault_mutex);
  return fault == f;
}

bool queue_fault_due() {
  std::lock_guard lock(fault_mutex);
  if (fault != Fault::queue || queue_calls_until_fault <= 0) return false;
  if (--queue_calls_until_fault > 0) return false;
  fault = Fault::none;
  return true;
}

bool capture_open = false;     // the machine is delivering to the card
uint64_t dropped_at_open = 0;  // samples_dropped when capture was last opened

void stop_capture() {
  // The machine's audio thread may be waiting for the card's lock: stop it first.
  if (capture_open && machine::installed()) machine::current().close_capture();
  capture_open = false;
  card().close();
}

bool valid_block(const void* block, long length) {
  return block != nullptr && length >= 2 && length % 2 == 0;
}

}  // namespace

Statistics statistics() { return card().statistics(); }

std::string last_error() {
  std::lock_guard lock(fault_mutex);
  return open_error;
}

void inject_fault(Fault f, int nth_queue) {
  std::lock_guard lock(fault_mutex);
  fault = f;
  queue_calls_until_fault = f == Fault::queue ? std::max(nth_queue, 1) : 0;
}

void reset() {
  pc::kit::stop_capture();
  card().reset();
  dropped_at_open = 0;
  inject_fault(Fault::none);
  {
    std::lock_guard lock(fault_mutex);
    open_error.clear();
  }
  mixer::reset();
  mixer::reset_driver();
}

}  // namespace pc::kit

int OpenPCMBuffering(int dma, int irq, int dmasize_kb, int divisions) {
  using namespace pc::kit;
  pc::kit::stop_capture();
  dropped_at_open = card().statistics().samples_dropped;
  std::string error;
  bool opened = false;
  if (fault_is(Fault::open))
    error = "capture device failed (injected)";
  else if (!machine::installed())
    error = "no machine";
  else {
    card().open();
    opened = machine::current().open_capture(&card(), error);
    if (!opened) card().close();
  }
  {
    std::lock_guard lock(fault_mutex);
    open_error = opened ? "" : error;
  }
  capture_open = opened;
  int result = opened ? 0 : 1;
  pc::log_line("kit open %d %d %d %d -> %d", dma, irq, dmasize_kb, divisions, result);
  return result;
}

int PCMState(long rate, int channels, int compression, int bits) {
  using namespace pc::kit;
  bool accepted = !fault_is(Fault::rate) && rate == 22050 && channels == 0 && compression == 0 && bits == 16;
  int result = accepted ? 0 : 1;
  pc::log_line("kit rate %ld %d %d %d -> %d", rate, channels, compression, bits, result);
  return result;
}

int RecordThisBlock(void* block, long length, PCMCallback callback) {
  using namespace pc::kit;
  bool running = !fault_is(Fault::record) && valid_block(block, length) &&
                 card().queue({static_cast<int16_t*>(block), length, callback}, true);
  int result = running ? 1 : 0;
  pc::log_line("kit record %ld -> %d", length, result);
  return result;
}

int QueueThisBlock(void* block, long length, PCMCallback callback) {
  using namespace pc::kit;
  bool queued = !queue_fault_due() && valid_block(block, length) &&
                card().queue({static_cast<int16_t*>(block), length, callback}, false);
  if (queued) return 0;
  pc::log_line("kit queue %ld -> 1", length);
  return 1;
}

void ClosePCMBuffering() {
  using namespace pc::kit;
  stop_capture();
  // Samples lost to a full ring since capture was opened, when there were any.
  const uint64_t dropped = card().statistics().samples_dropped - dropped_at_open;
  dropped_at_open += dropped;
  if (dropped > 0) pc::log_line("kit dropped %llu", static_cast<unsigned long long>(dropped));
  pc::log_line("kit close");
}

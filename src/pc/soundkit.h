// The sound card's developer kit: PCM capture in queued blocks with a
// completion callback at interrupt time, and the mixer.
//
// The card has two inputs: the microphone (mixer entry 64,5) and the stereo
// aux line (entries 64,3 left and 64,10 right). Level 100 passes samples
// unchanged, lower levels scale them; the inputs are summed with saturation.
// The gains in force are the mixer table's levels, with or without the mixer
// driver (without it the card keeps its power-on levels, 100).
//
// Capture: samples that arrive before RecordThisBlock are discarded. Queued
// blocks are filled in order with consecutive samples; when one is full its
// callback runs at interrupt time (the machine's audio thread), never nested,
// with the block's address and length in bytes. Samples that arrive while no
// block is queued wait in a 4 KB ring (2048 samples) and go into the next block
// queued, oldest first. When the ring is full, newly arriving samples are
// dropped and counted in statistics().samples_dropped; the ring keeps the older
// samples, so what reaches the blocks stays consecutive up to each gap.
// Blocks complete only inside a delivery: the card's samples_to_block_end()
// counts what the ring already holds, and answers 1 when the ring alone would
// complete the block being filled.
#pragma once

#include <cstdint>
#include <string>

using PCMCallback = void (*)(void* block, long length);

int OpenPCMBuffering(int dma, int irq, int dmasize_kb, int divisions);  // 0 = open
int PCMState(long rate, int channels, int compression, int bits);       // 0 = accepted
int RecordThisBlock(void* block, long length, PCMCallback callback);    // non-zero = running
int QueueThisBlock(void* block, long length, PCMCallback callback);     // 0 = queued
void ClosePCMBuffering();

// Binds the mixer calls when the mixer driver is present (0 = bound). Unbound,
// every mixer call does nothing and cMVGetMixerFunction returns 0.
int MVInitMixerCode(int reserved);
int cMVGetMixerFunction(int a, int b);             // the level of entry (a, b)
int cMVSetMixerFunction(int level, int a, int b);  // level clamped to 0..100

namespace pc::kit {

constexpr int queue_entries = 32;
constexpr int ring_samples = 2048;  // 4 KB

// Whether the card's resident mixer driver is present (tormeld-sim --no-mixer).
void set_mixer_driver(bool present);

// Why the machine refused to open capture (empty when it did not).
std::string last_error();

struct Statistics {
  uint64_t samples_captured = 0;  // samples that reached the card
  uint64_t samples_dropped = 0;   // samples lost because the ring was full
  uint64_t blocks_completed = 0;
};
Statistics statistics();

// Where a failure is injected (tormeld-sim --kit-fail).
enum class Fault { none, open, rate, record, queue };
// open, rate and record make that call fail; queue makes the nth_queue-th
// QueueThisBlock from now on fail. Fault::none clears it.
void inject_fault(Fault fault, int nth_queue = 1);

// Power-on state, for tests and between runs: capture closed, queue and ring
// empty, statistics and faults cleared, mixer levels at power-on, the mixer
// driver present and unbound.
void reset();

}  // namespace pc::kit

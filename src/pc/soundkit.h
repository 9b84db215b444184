// The sound card's developer kit: PCM capture in queued blocks with a
// completion callback at interrupt time, and the mixer.
//
// The card has two inputs: the microphone (mixer entry 64,5) and the stereo
// aux line (entries 64,3 left and 64,10 right). Level 100 passes samples
// unchanged, lower levels scale them; the inputs are summed with saturation.
#pragma once

#include <cstdint>

using PCMCallback = void (*)(void* block, long length);

int OpenPCMBuffering(int dma, int irq, int dmasize_kb, int divisions);  // 0 = open
int PCMState(long rate, int channels, int compression, int bits);       // 0 = accepted
int RecordThisBlock(void* block, long length, PCMCallback callback);    // non-zero = running
int QueueThisBlock(void* block, long length, PCMCallback callback);     // 0 = queued
void ClosePCMBuffering();

int MVInitMixerCode(int reserved);
int cMVGetMixerFunction(int a, int b);
int cMVSetMixerFunction(int level, int a, int b);

namespace pc::kit {

constexpr int queue_entries = 32;

struct Statistics {
  uint64_t samples_captured = 0;  // samples that reached the card
  uint64_t samples_dropped = 0;   // samples lost because the ring was full
  uint64_t blocks_completed = 0;
};
Statistics statistics();

// Where a failure is injected (tormeld-sim --kit-fail).
enum class Fault { none, open, rate, record, queue };
void inject_fault(Fault fault, int nth_queue = 1);

void reset();  // power-on state, for tests and between runs

}  // namespace pc::kit

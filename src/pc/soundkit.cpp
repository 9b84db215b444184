// Placeholder: replaced by the sound kit.
#include "pc/soundkit.h"

int OpenPCMBuffering(int, int, int, int) { return 0; }
int PCMState(long, int, int, int) { return 0; }
int RecordThisBlock(void*, long, PCMCallback) { return 1; }
int QueueThisBlock(void*, long, PCMCallback) { return 0; }
void ClosePCMBuffering() {}
int MVInitMixerCode(int) { return 0; }
int cMVGetMixerFunction(int, int) { return 0; }
int cMVSetMixerFunction(int, int, int) { return 0; }

namespace pc::kit {
Statistics statistics() { return {}; }
void inject_fault(Fault, int) {}
void reset() {}
}  // namespace pc::kit

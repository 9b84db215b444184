// The simulated PC's machine: a virtual clock that moves only while the
// program waits, scripted input, generated or file audio, PNG shots, a trace.
#pragma once

#include "machine/machine.h"

namespace sim {
class SimMachine;  // placeholder until the simulated machine lands
}

// Placeholder: replaced by the simulated machine.
#include "machines/sim/sim_machine.h"

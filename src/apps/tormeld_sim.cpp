// The simulated PC (placeholder until the simulated machine lands).
#include "core/program.h"
#include "pc/runtime.h"

int main() { return pc::run_program(core::tormeld_main); }

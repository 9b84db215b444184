// Placeholder: replaced by start-up, the frame loop and shutdown.
#include "core/program.h"

#include "core/state.h"

namespace core {
int tormeld_main() { return 0; }
void callback1(void*, long) {}
void frame_loop() {}
int16_t gjennomsnitt(int16_t a, int16_t) { return soyle_tmp[a]; }
}  // namespace core

// The program's entry, the frame loop and the block-complete callback.
#pragma once

#include <cstdint>

namespace core {

// The program's main: start-up, the frame loop, shutdown. Returns the exit status.
int tormeld_main();

// Start-up up to the frame loop; false when capture could not be opened (the
// caller then runs the shutdown).
bool startup();
void shutdown();

// The block-complete callback handed to the sound kit (interrupt time).
void callback1(void* block, long length);

// Runs the frame loop until Escape or avslutt.
void frame_loop();
// One pass of the frame loop.
void frame_pass();

// The loudest (smallest) row among every second column of soyle_tmp[a..b].
int16_t gjennomsnitt(int16_t a, int16_t b);

}  // namespace core

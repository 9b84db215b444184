/*
 * Marks the filled block ready for frame_pass and switches recording to the other.
 */
#include "analysis/buffers.h"
#include "core/program.h"
#include "core/state.h"

namespace core {

void callback1(void*, long) {
  int16_t block = record_buffer.load();
  analysis::flag[block].store(1);
  record_buffer.store(block == 0 ? 1 : 0);
}

}  // namespace core

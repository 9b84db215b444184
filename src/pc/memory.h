// Memory allocation of the run-time.
#pragma once

#include <cstddef>

// nullptr when the memory cannot be had.
void* farmalloc(std::size_t bytes);

namespace pc {
// For tests and tormeld-sim: the nth allocation from now on fails (0 = none).
void fail_allocation(int nth);
}  // namespace pc

/*
 * Wraps malloc with a countdown that can make one chosen allocation fail.
 */
#include "pc/memory.h"

#include <cstdlib>

namespace pc {
namespace {
int allocations_until_failure = 0;
}
void fail_allocation(int nth) { allocations_until_failure = nth; }
}  // namespace pc

void* farmalloc(std::size_t bytes) {
  if (pc::allocations_until_failure > 0 && --pc::allocations_until_failure == 0) return nullptr;
  // A request for 0 bytes asks for 1, since malloc(0) may return nullptr, which callers would take
  // for a failure.
  return std::malloc(bytes == 0 ? 1 : bytes);
}

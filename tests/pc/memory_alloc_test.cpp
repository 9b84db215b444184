/*
 * Checks that farmalloc() gives blocks which std::free() can release, and that one chosen
 * allocation can be made to fail.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "pc/memory.h"

namespace {

TEST(Memory, AllocatesUsableMemory) {
  void* p = farmalloc(1024);
  ASSERT_NE(p, nullptr);
  std::memset(p, 0x5a, 1024);
  std::free(p);
  void* empty = farmalloc(0);
  EXPECT_NE(empty, nullptr);
  std::free(empty);
}

TEST(Memory, OnlyTheNthAllocationFails) {
  // Counting starts at 1, so results[2] is the null one; free() accepts it.
  pc::fail_allocation(3);
  void* results[5];
  for (void*& p : results) p = farmalloc(16);
  EXPECT_NE(results[0], nullptr);
  EXPECT_NE(results[1], nullptr);
  EXPECT_EQ(results[2], nullptr);
  EXPECT_NE(results[3], nullptr);
  EXPECT_NE(results[4], nullptr);
  for (void* p : results) std::free(p);
}

TEST(Memory, ZeroMeansNoFailure) {
  pc::fail_allocation(1);
  // Zero cancels the failure set just before.
  pc::fail_allocation(0);
  void* p = farmalloc(16);
  EXPECT_NE(p, nullptr);
  std::free(p);
}

}  // namespace

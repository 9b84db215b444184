/*
 * Checks three steps of a frame separately: the integer square root, the capture callback that
 * alternates between two blocks, and the windowing of a block with its full-scale test. The steps
 * communicate through globals in core and analysis, so a test sets the indices, flags and samples
 * it relies on before calling them.
 */
#include "core/frame_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/buffers.h"
#include "core/program.h"
#include "core/state.h"

namespace {

TEST(IntegerMagnitude, WithinOneOfTheTrueRoot) {
  EXPECT_EQ(core::integer_magnitude(0), 1u) << "silence reads as magnitude 1";
  // The largest power, 2 * 32768 * 32768 = 2^31, still fits in uint32_t.
  const uint32_t exact[] = {1, 4, 9, 1024, 1u << 20, 32767u * 32767u, 2u * 32768u * 32768u};
  for (uint32_t p : exact) {
    double root = std::sqrt(double(p));
    EXPECT_NEAR(double(core::integer_magnitude(p)), root, 1.0) << p;
  }
  std::mt19937 random(7);
  std::uniform_int_distribution<uint32_t> power(0, 2u * 32768u * 32768u);
  for (int i = 0; i < 20000; ++i) {
    uint32_t p = power(random);
    ASSERT_NEAR(double(core::integer_magnitude(p)), std::sqrt(double(p)), 1.0) << p;
  }
}

TEST(Callback, MarksBlocksAlternately) {
  core::record_buffer = 0;
  analysis::flag[0] = 0;
  analysis::flag[1] = 0;
  core::callback1(nullptr, 1024);
  EXPECT_EQ(analysis::flag[0].load(), 1);
  EXPECT_EQ(analysis::flag[1].load(), 0);
  EXPECT_EQ(core::record_buffer.load(), 1);
  core::callback1(nullptr, 1024);
  EXPECT_EQ(analysis::flag[1].load(), 1);
  EXPECT_EQ(core::record_buffer.load(), 0);
}

TEST(ConditionBlock, WindowsInQ15AndMarksFullScaleSamples) {
  analysis::setup_buffers(512);
  core::process_buffer = 1;
  int16_t* block = analysis::buffer[1];
  for (int i = 0; i < 512; ++i) {
    // The ramp runs from -16384 to 16320, so no sample reaches full scale and the step must return
    // false.
    block[i] = int16_t(i * 64 - 16384);
    analysis::wind[i] = int16_t(i * 64);
  }
  block[5] = -3;  // -3 * 320 >> 15 floors to -1
  EXPECT_FALSE(core::condition_block());
  for (int i = 0; i < 512; ++i)
    ASSERT_EQ(analysis::fftdata[i], int16_t((int32_t(block[i]) * analysis::wind[i]) >> 15)) << i;
  EXPECT_EQ(analysis::fftdata[5], -1) << "the shift floors negative products";

  struct {
    int16_t sample;
    bool clip;
  } const marks[] = {{32767, true}, {-32768, true}, {32766, false}, {-32767, false}};
  for (auto m : marks) {
    // Silence elsewhere leaves sample 300 alone to decide the result.
    for (int i = 0; i < 512; ++i) block[i] = 0;
    block[300] = m.sample;
    EXPECT_EQ(core::condition_block(), m.clip) << m.sample;
  }
  core::process_buffer = 0;
}

}  // namespace

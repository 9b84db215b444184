/*
 * Checks how mixer levels shape what the card records. A test sets levels by number pairs, then
 * captures one block of known input and compares the samples: (64, 5) scales the microphone, (64,
 * 3) and (64, 10) the left and right aux inputs. Settings count only after MVInitMixerCode() has
 * run with the driver present; without that, the card records at full level. The fixture resets
 * the kit around each test because levels and driver state would otherwise carry over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "pc/pclog.h"
#include "pc/soundkit.h"
#include "support/script_machine.h"

namespace {

constexpr std::size_t block_samples = 512;

void ignore_block(void*, long) {}

class Mixer : public testing::Test {
 protected:
  void SetUp() override {
    pc::kit::reset();
    pc::set_log_sink([this](std::string_view line) { log.emplace_back(line); });
  }
  void TearDown() override {
    pc::kit::reset();
    pc::set_log_sink(nullptr);
  }

  // What the card makes of one block of constant inputs.
  std::array<int16_t, block_samples> capture(const std::vector<int16_t>& mic, int16_t left, int16_t right) {
    std::array<int16_t, block_samples> block{};
    EXPECT_EQ(OpenPCMBuffering(-1, -1, 4, 4), 0);
    // The length is in bytes, two for each sample.
    EXPECT_NE(RecordThisBlock(block.data(), 2 * block_samples, ignore_block), 0);
    std::vector<int16_t> aux;
    for (std::size_t i = 0; i < block_samples; ++i) {
      aux.push_back(left);
      aux.push_back(right);
    }
    // Delivers exactly one block, so the block is complete before the close. The microphone vector
    // must hold at least 512 samples.
    m.sink->deliver(mic.data(), aux.data(), block_samples);
    ClosePCMBuffering();
    return block;
  }
  int16_t capture_one(int16_t mic, int16_t left, int16_t right) {
    // The inputs are constant, so the first sample stands for the whole block.
    return capture(std::vector<int16_t>(block_samples, mic), left, right)[0];
  }

  testing_support::InstalledMachine installed;
  testing_support::ScriptMachine& m = installed.m;
  std::vector<std::string> log;
};

struct GainCase {
  const char* name;
  int mic_level, aux_left_level, aux_right_level;
  int16_t mic, left, right;
  int16_t card;
};

class MixerGain : public Mixer, public testing::WithParamInterface<GainCase> {};

TEST_P(MixerGain, ScalesAndSumsTheInputs) {
  const GainCase& c = GetParam();
  MVInitMixerCode(0);
  cMVSetMixerFunction(c.mic_level, 64, 5);
  cMVSetMixerFunction(c.aux_left_level, 64, 3);
  cMVSetMixerFunction(c.aux_right_level, 64, 10);
  EXPECT_EQ(capture_one(c.mic, c.left, c.right), c.card);
}

// Levels are percentages and aux counts as the mean of its two sides: with left at half, (500 +
// 3000) / 2 = 1750. Fractions are cut towards zero, so -1001 at 50 gives -500. Limiting comes
// after the sum: -32768 + 32767 gives -1, while 30000 + 20000 is held at 32767.
INSTANTIATE_TEST_SUITE_P(
    Levels, MixerGain,
    testing::Values(GainCase{"MicFull", 100, 100, 100, 1234, 0, 0, 1234},
                    GainCase{"MicHalf", 50, 100, 100, 1000, 0, 0, 500},
                    GainCase{"MicHalfNegativeTruncates", 50, 100, 100, -1001, 0, 0, -500},
                    GainCase{"MicOff", 0, 100, 100, 30000, 0, 0, 0},
                    GainCase{"AuxIsTheMeanOfLeftAndRight", 100, 100, 100, 0, 1000, 3000, 2000},
                    GainCase{"AuxLeftHalf", 100, 50, 100, 0, 1000, 3000, 1750},
                    GainCase{"AuxRightOff", 100, 100, 0, 0, 1000, 3000, 500},
                    GainCase{"SumOfBoth", 100, 100, 100, 100, -200, -400, -200},
                    GainCase{"SaturatesHigh", 100, 100, 100, 30000, 20000, 20000, 32767},
                    GainCase{"SaturatesLow", 100, 100, 100, -30000, -20000, -20000, -32768},
                    GainCase{"FullScaleMixedKeepsRange", 100, 100, 100, -32768, 32767, 32767, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mixer, LevelHundredPassesTheMicrophoneBitForBit) {
  std::vector<int16_t> mic(block_samples);
  uint32_t state = 12345;
  for (int16_t& s : mic) {
    // A fixed seed makes the noise the same in each run. The two extreme values are then placed by
    // hand so that they are sure to be covered.
    state = state * 1664525u + 1013904223u;
    s = static_cast<int16_t>(state >> 16);
  }
  mic[0] = -32768;
  mic[1] = 32767;
  std::array<int16_t, block_samples> block = capture(mic, 0, 0);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), mic.begin()));
}

TEST_F(Mixer, EntriesStoreClampedLevelsFromPowerOn) {
  MVInitMixerCode(0);
  for (auto [a, b] : {std::pair{0, 6}, {0, 13}, {64, 3}, {64, 5}, {64, 10}})
    EXPECT_EQ(cMVGetMixerFunction(a, b), 100) << a << "," << b;
  cMVSetMixerFunction(0, 0, 6);
  cMVSetMixerFunction(37, 0, 13);
  // Levels are held to 0..100, so 150 reads back as 100 and the -5 below as 0.
  cMVSetMixerFunction(150, 64, 5);
  cMVSetMixerFunction(-5, 64, 3);
  EXPECT_EQ(cMVGetMixerFunction(0, 6), 0);
  EXPECT_EQ(cMVGetMixerFunction(0, 13), 37);
  EXPECT_EQ(cMVGetMixerFunction(64, 5), 100);
  EXPECT_EQ(cMVGetMixerFunction(64, 3), 0);
}

TEST_F(Mixer, WithoutTheDriverEveryCallDoesNothing) {
  pc::kit::set_mixer_driver(false);
  MVInitMixerCode(0);
  cMVSetMixerFunction(10, 64, 5);
  cMVSetMixerFunction(10, 0, 6);
  // Zero is the answer without a driver, not a stored level.
  EXPECT_EQ(cMVGetMixerFunction(64, 5), 0);
  EXPECT_EQ(cMVGetMixerFunction(0, 6), 0);
  // The card keeps its power-on gains.
  EXPECT_EQ(capture_one(1234, 0, 0), 1234);
  pc::kit::set_mixer_driver(true);
  MVInitMixerCode(0);
  EXPECT_EQ(cMVGetMixerFunction(0, 6), 100);
}

TEST_F(Mixer, CallsBeforeInitDoNothing) {
  cMVSetMixerFunction(10, 64, 5);
  EXPECT_EQ(cMVGetMixerFunction(64, 5), 0);
  MVInitMixerCode(0);
  // The early call was dropped, not kept for later; otherwise this would read 10.
  EXPECT_EQ(cMVGetMixerFunction(64, 5), 100);
}

TEST_F(Mixer, LogsEveryCall) {
  MVInitMixerCode(0);
  cMVGetMixerFunction(0, 6);
  cMVSetMixerFunction(100, 64, 5);
  EXPECT_EQ(log, (std::vector<std::string>{"mixer init", "mixer get 0 6 -> 100", "mixer set 64 5 100"}));
}

}  // namespace

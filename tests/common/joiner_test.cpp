// Pairing of the mic and aux inputs into steps.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "machines/common/input_joiner.h"

namespace {

using common::InputJoiner;

// Gathers all the joiner hands out into two long runs, so the tests compare content and order
// without depending on how it was cut into steps.
class Joiner : public testing::Test {
 protected:
  Joiner()
      : joiner([this](const int16_t* m, const int16_t* a, std::size_t n) {
          EXPECT_LE(n, InputJoiner::step);
          EXPECT_GT(n, 0u);
          mic.insert(mic.end(), m, m + n);
          // Aux is stereo, two interleaved values a frame, so n frames are 2 * n values against n
          // for the mic.
          aux.insert(aux.end(), a, a + 2 * n);
        }) {}

  // Mic samples first, first + 1, ...; aux frames (-v, v) of the same numbering.
  static std::vector<int16_t> mic_run(int first, int n) {
    std::vector<int16_t> v(n);
    std::iota(v.begin(), v.end(), static_cast<int16_t>(first));
    return v;
  }
  // The opposite signs make swapped channels or a slip by one value show up in a comparison.
  static std::vector<int16_t> aux_run(int first, int n) {
    std::vector<int16_t> v;
    for (int i = 0; i < n; ++i) {
      v.push_back(static_cast<int16_t>(-(first + i)));
      v.push_back(static_cast<int16_t>(first + i));
    }
    return v;
  }
  void push_mic(int first, int n) { joiner.push_mic(mic_run(first, n).data(), n); }
  void push_aux(int first, int n) { joiner.push_aux(aux_run(first, n).data(), n); }

  // Declared before the joiner, whose callback writes to them, so they are built before it and
  // destroyed after it.
  std::vector<int16_t> mic, aux;
  InputJoiner joiner;
};

TEST_F(Joiner, WithoutAuxMicGoesOutAtOnceWithSilence) {
  push_mic(1, 700);
  EXPECT_EQ(mic, mic_run(1, 700));
  EXPECT_EQ(aux, std::vector<int16_t>(1400, 0));
  push_aux(1, 100);  // no aux input open: ignored
  EXPECT_EQ(joiner.aux_waiting(), 0u);
}

TEST_F(Joiner, MicWaitsForItsAuxFramesAndPairsInOrder) {
  joiner.set_aux_present(true);
  push_mic(1, 512);
  EXPECT_TRUE(mic.empty());
  push_aux(1, 300);
  push_aux(301, 400);
  push_mic(513, 100);
  EXPECT_EQ(mic, mic_run(1, 612));
  EXPECT_EQ(aux, aux_run(1, 612));
  // 300 + 400 aux frames came and 612 mic samples took one each, which leaves 88.
  EXPECT_EQ(joiner.aux_waiting(), 88u);
  EXPECT_EQ(joiner.mic_waiting(), 0u);
}

TEST_F(Joiner, StalledAuxHoldsTheMicBackNoLongerThanTheLimit) {
  joiner.set_aux_present(true);
  push_mic(1, InputJoiner::max_wait + 300);
  // The oldest 300 samples, those over the limit, go out with 300 silent frames; the rest keep
  // waiting.
  EXPECT_EQ(mic, mic_run(1, 300));
  EXPECT_EQ(aux, std::vector<int16_t>(600, 0));
  EXPECT_EQ(joiner.mic_waiting(), InputJoiner::max_wait);
  push_aux(1, 10);  // the waiting mic pairs with aux frames that come late
  // Aux frame 1 joins mic sample 301, the oldest still waiting; late frames are not dropped to
  // make up for the silence already sent.
  EXPECT_EQ(mic, mic_run(1, 310));
  EXPECT_EQ(std::vector<int16_t>(aux.begin() + 600, aux.end()), aux_run(1, 10));
}

TEST_F(Joiner, AuxWithoutMicKeepsTheNewestFrames) {
  joiner.set_aux_present(true);
  push_aux(1, InputJoiner::max_wait + 50);
  EXPECT_EQ(joiner.aux_waiting(), InputJoiner::max_wait);
  push_mic(1, 2);
  // Frames 1 to 50 were pushed out by newer ones, so the first mic sample meets frame 51.
  EXPECT_EQ(aux, aux_run(51, 2));
}

TEST_F(Joiner, LosingTheAuxSendsTheWaitingMic) {
  joiner.set_aux_present(true);
  push_mic(1, 200);
  push_aux(1, 50);
  joiner.set_aux_present(false);
  // Nothing is lost: 50 samples had their aux frames, and the other 150 go out with silence, 300
  // zero values.
  EXPECT_EQ(mic, mic_run(1, 200));
  EXPECT_EQ(std::vector<int16_t>(aux.begin(), aux.begin() + 100), aux_run(1, 50));
  EXPECT_EQ(std::vector<int16_t>(aux.begin() + 100, aux.end()), std::vector<int16_t>(300, 0));
}

}  // namespace

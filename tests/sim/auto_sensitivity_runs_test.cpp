// --auto-sensitivity on whole runs: a song at -1 dBFS with a loud and a quiet
// part, and a steady tone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/sim_run.h"

namespace {

using testing_support::int_array;
using testing_support::int_field;
using testing_support::lines_of;
using testing_support::ScratchDir;

// Whole runs of the simulator are judged by their trace, which has one line per frame with the
// sensitivity step ys and the bar positions. The first test synthesises a song, writes it as a WAV
// file and runs it with and without --auto-sensitivity from the same default settings, then
// compares how high the bars stand. The second feeds steady signals and requires that the step has
// stopped moving by the second half of the run. The sample rate here is used both for the
// synthesis and for the WAV header.
constexpr int rate = 22050;

// Six seconds of a chord over a bass with a moving melody and a pulsing
// noise "drum", peaking at -1 dBFS, then six seconds of it 18 dB quieter.
std::vector<int16_t> song() {
  const int loud = 6 * rate, length = 12 * rate;
  std::vector<double> v(length);
  // A fixed seed, and unsigned arithmetic that wraps in a defined way, give the same noise on each
  // run.
  uint32_t noise = 12345;
  const double chord[] = {110, 165, 220, 330, 440, 660, 880, 1320};
  const double melody[] = {523, 587, 659, 698, 784};
  for (int i = 0; i < length; ++i) {
    const double t = double(i) / rate;
    // Swings between 0 and 1 twice a second.
    const double pulse = 0.5 + 0.5 * std::cos(2 * M_PI * 2 * t);
    double s = 0;
    // Partial n has amplitude 1 / (n + 1) and starts n radians on, so the sines do not all begin
    // at zero together.
    for (int n = 0; n < 8; ++n) s += std::sin(2 * M_PI * chord[n] * t + n) / (n + 1);
    // The note changes every half second: at t = 1.5 the index is 3, which is 698 Hz.
    s += 0.8 * std::sin(2 * M_PI * melody[int(t * 2) % 5] * t) * (0.6 + 0.4 * pulse);
    noise = noise * 1664525u + 1013904223u;
    // The shift leaves 24 bits; divided by 2^23 they run from 0 to just under 2, and taking away 1
    // centres the noise on zero.
    s += 0.3 * pulse * (double(noise >> 8) / double(1 << 23) - 1);
    v[i] = s;
  }
  double peak = 0;
  // The peak is taken from the loud half alone, which is the one that must reach -1 dBFS: a factor
  // of about 0.891, or 29204 of 32767. The quiet half uses the same gain times about 0.126, so it
  // stays well within 16 bits.
  for (int i = 0; i < loud; ++i) peak = std::max(peak, std::abs(v[i]));
  const double gain = std::pow(10, -1 / 20.0) * 32767 / peak;
  std::vector<int16_t> out(length);
  for (int i = 0; i < length; ++i)
    out[i] = int16_t(std::lround(v[i] * gain * (i < loud ? 1 : std::pow(10, -18 / 20.0))));
  return out;
}

struct Frame {
  // The sensitivity step in force during the frame.
  int ys;
  int loudest;  // the loudest bar's height over the base line
};

std::vector<Frame> run_song(const ScratchDir& dir, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {
      "--dir",   dir.path().string(),      "--mic",    (dir / "song.wav").string(),
      "--trace", (dir / "trace").string(), "--frames", "500"};
  args.insert(args.end(), extra.begin(), extra.end());
  testing_support::SimResult r = testing_support::run_sim(args);
  // An EXPECT, since googletest's ASSERT macros return without a value and cannot be used in a
  // function that returns one.
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<Frame> frames;
  for (const std::string& line : lines_of(dir.read("trace"))) {
    const std::vector<int> bands = int_array(line, "bands");
    // Screen rows count downwards from the top, so the tallest bar has the smallest value: a bar
    // reaching row 100 is 350 above the base line at 450.
    frames.push_back({int(int_field(line, "ys")), 450 - *std::min_element(bands.begin(), bands.end())});
  }
  return frames;
}

TEST(AutoSensitivityRuns, ALoudSongSettlesWithinThreeSecondsAndItsQuietPartStillShows) {
  ScratchDir dir;
  dir.write("TORMELD.INI", testing_support::default_settings());
  testing_support::write_wav(dir / "song.wav", song(), rate, 1);
  const std::vector<Frame> off = run_song(dir, {});
  const std::vector<Frame> on = run_song(dir, {"--auto-sensitivity"});
  // The loops below index the frames directly up to 249 and from 278 on, so a short trace has to
  // end the test here.
  ASSERT_GE(on.size(), 500u);
  ASSERT_EQ(off.size(), on.size());
  // The song begins with capture; 43 frames a second. Loud: frames 0 to 257.
  const int settled = 3 * 43, loud_end = 250, quiet_from = 6 * 43 + 20;
  constexpr int top = 350;  // the height from the base line to the top with the menu bar
  // Share of the 121 settled loud frames whose tallest bar reaches the top. Above 0.9 means at
  // least 109 of them, below 0.1 at most 12.
  auto pinned_share = [&](const std::vector<Frame>& frames) {
    int pinned = 0;
    for (int i = settled; i < loud_end; ++i) pinned += frames[i].loudest >= top;
    return double(pinned) / (loud_end - settled);
  };
  EXPECT_GT(pinned_share(off), 0.9) << "without it the bars stand at the top";
  EXPECT_TRUE(std::all_of(off.begin(), off.end(), [](const Frame& f) { return f.ys == 1; }))
      << "off unless asked";
  EXPECT_LT(pinned_share(on), 0.1) << "settled after 3 s, the loudest bars move below the top";
  // Both start at the opposite end, so that the first frame already pulls them in. Requiring a
  // spread of more than 50 rules out bars that merely stand still at a lower height.
  int lowest = top, highest = 0;
  for (int i = settled; i < loud_end; ++i) {
    lowest = std::min(lowest, on[i].loudest);
    highest = std::max(highest, on[i].loudest);
  }
  EXPECT_GT(highest, top / 2) << "the loud part still fills the graph";
  EXPECT_GT(highest - lowest, 50) << "and moves";
  double quiet = 0;
  // A mean over the quiet frames, so single low frames between beats do not fail the test.
  for (std::size_t i = quiet_from; i < on.size(); ++i) quiet += on[i].loudest;
  quiet /= double(on.size() - quiet_from);
  EXPECT_GT(quiet, 20) << "the quiet part still shows";
  for (const Frame& f : on) {
    EXPECT_GE(f.ys, 1);
    EXPECT_LE(f.ys, 20);
  }
  // The run changed the step while it was going, yet the file must still hold the default scale it
  // started with.
  EXPECT_NE(dir.read("TORMELD.INI").find("Scale: 1\n"), std::string::npos)
      << "the step is the program's: saved only by Save, as a key press is";
}

TEST(AutoSensitivityRuns, ASteadyToneKeepsOneStep) {
  for (const char* tone : {"tone:1000:0.9", "tone:300:0.05", "square:2000:0.5"}) {
    // Adds the signal's name to any failure inside the loop.
    SCOPED_TRACE(tone);
    ScratchDir dir;
    dir.write("TORMELD.INI", testing_support::default_settings());
    // At 43 frames a second, 1720 frames are 40 seconds.
    testing_support::SimResult r =
        testing_support::run_sim({"--dir", dir.path().string(), "--mic", tone, "--auto-sensitivity",
                                  "--frames", "1720", "--trace", (dir / "trace").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = lines_of(dir.read("trace"));
    ASSERT_EQ(lines.size(), 1720u);
    // The final step serves as the reference, so the test does not fix which step a signal should
    // lead to.
    const long last = int_field(lines.back(), "ys");
    // Starts at index 860, leaving the first 20 seconds for settling and checking the last 20.
    for (std::size_t i = 1720 - 20 * 43; i < lines.size(); ++i)
      ASSERT_EQ(int_field(lines[i], "ys"), last) << "frame " << i + 1 << ": the step moves on a steady tone";
  }
}

}  // namespace

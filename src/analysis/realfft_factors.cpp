// The tables of the real FFT as factors for the vector paths.
#include <utility>

#include "analysis/fft.h"
#include "analysis/realfft_detail.h"
#include "analysis/realfft_quad.h"

namespace analysis::fft_detail {

// Turns the integer sine table into packed pairs of 16-bit factors, so that one multiply-add per
// lane forms a sum of a butterfly or split step. quad_tables drives the work: it collects the
// turns per group, spreads them over blocks and lanes, then adds the split factors. It builds into
// a local set, so when a check fails it returns false and t keeps what it held.
bool turn_factors(std::vector<TurnFactors>& turns) {
  const int points = Points;
  if (points < 64 || (points & (points - 1)) != 0) return false;
  turns.clear();
  for (int g = 0; g < points / 2; ++g) {
    const int sn = SinTable[2 * g], cs = SinTable[2 * g + 1];
    if ((g == negated_pair) != (sn == -32768)) return false;
    if (g == negated_pair) {
      if (cs != 0) return false;
      // Here -sn would be 32768, one more than 16 bits hold, so the second sum is stored negated
      // and butterflies flips it back through its mask.
      turns.push_back({factor_pair(cs, sn), factor_pair(sn, -cs)});
    } else {
      turns.push_back({factor_pair(cs, sn), factor_pair(-sn, cs)});
    }
  }
  return true;
}

bool split_factors(int k, uint32_t factors[4]) {
  const int sn = SinTable[BitReversed[k]], cs = SinTable[BitReversed[k] + 1];
  // These limits keep all four pairs within 16 bits: with sn = -1, sn + 32768 is 32767 and -sn is
  // 1.
  if (sn == -32768 || sn >= 0 || cs == -32768) return false;
  factors[0] = factor_pair(sn + 32768, -cs);
  factors[1] = factor_pair(-sn, -cs);
  factors[2] = factor_pair(cs, sn + 32768);
  factors[3] = factor_pair(-cs, sn);
  return true;
}

}  // namespace analysis::fft_detail

namespace analysis::fft_detail {

bool quad_tables(QuadTables& t) {
  static_assert(negated_pair == 1, "group 1 lies in blocks 0 and 1");
  QuadTables made;
  if (!turn_factors(made.turns)) return false;
  made.points = Points;
  // Lane l of block j turns by pair groups_per_block[s] * j + lane_group[s][l].
  constexpr int groups_per_block[quad_turns] = {1, 2, 2, 4, 8, 8};
  constexpr int lane_group[quad_turns][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1},
                                             {0, 1, 2, 3}, {0, 2, 4, 6}, {1, 3, 5, 7}};
  const int blocks = made.points / 16;
  for (int s = 0; s < quad_turns; ++s) {
    Quad unused{};
    lane_turns(made.turns, blocks, groups_per_block[s], lane_group[s], made.last_s_r[s],
               made.last_minus_s_i[s], unused);
    // Group 1 turns up at h8 in block 1, and in block 0 at h4_second, h2 lane 1 and h1_second lane
    // 0; later blocks start past it.
    for (int j = 0; j < 2; ++j)
      for (int l = 0; l < 4; ++l)
        if (groups_per_block[s] * j + lane_group[s][l] == negated_pair)
          made.last_negate[j][s][l] = 0xFFFFFFFFu;
  }
  constexpr int rev2[4] = {0, 2, 1, 3};
  if (!split_column_factors(made.split, rev2)) return false;
  t = std::move(made);
  return true;
}

}  // namespace analysis::fft_detail

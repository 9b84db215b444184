// The tables of the real FFT as factors for the vector paths.
#include "analysis/fft.h"
#include "analysis/realfft_detail.h"

namespace analysis::fft_detail {

bool turn_factors(std::vector<TurnFactors>& turns) {
  const int points = Points;
  if (points < 64 || (points & (points - 1)) != 0) return false;
  turns.clear();
  for (int g = 0; g < points / 2; ++g) {
    const int sn = SinTable[2 * g], cs = SinTable[2 * g + 1];
    if ((g == negated_pair) != (sn == -32768)) return false;
    if (g == negated_pair) {
      if (cs != 0) return false;
      turns.push_back({factor_pair(cs, sn), factor_pair(sn, -cs)});
    } else {
      turns.push_back({factor_pair(cs, sn), factor_pair(-sn, cs)});
    }
  }
  return true;
}

bool split_factors(int k, uint32_t factors[4]) {
  const int sn = SinTable[BitReversed[k]], cs = SinTable[BitReversed[k] + 1];
  if (sn == -32768 || sn >= 0 || cs == -32768) return false;
  factors[0] = factor_pair(sn + 32768, -cs);
  factors[1] = factor_pair(-sn, -cs);
  factors[2] = factor_pair(cs, sn + 32768);
  factors[3] = factor_pair(-cs, sn);
  return true;
}

}  // namespace analysis::fft_detail

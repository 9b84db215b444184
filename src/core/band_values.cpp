/*
 * Reduces the screen rows in soyle_tmp to one value per bar, stolpe[1] to stolpe[14]. Rows count
 * downwards, so the smallest row in a band is its loudest column.
 */
#include <algorithm>

#include "core/frame_steps.h"
#include "core/program.h"
#include "core/state.h"
#include "display/ranges.h"

namespace core {

const BandPair three_band_pairs[15] = {{0, 0},   {2, 2},    {4, 4},     {8, 10},    {12, 22},
                                       {24, 32}, {34, 44},  {46, 56},   {58, 66},   {68, 78},
                                       {80, 88}, {90, 136}, {226, 270}, {272, 320}, {404, 460}};

int16_t gjennomsnitt(int16_t a, int16_t b) {
  if (a == b) return soyle_tmp[a];
  int16_t loudest = std::min(soyle_tmp[a], soyle_tmp[a + 2]);
  // Every second column is read and b itself is left out: {12, 22} reads 12, 14, 16, 18 and 20.
  for (int i = a + 4; i < b - 1; i += 2) loudest = std::min(loudest, soyle_tmp[i]);
  return loudest;
}

void compute_band_values() {
  for (int n = 1; n <= 14; ++n) {
    if (graf3)
      stolpe[n] = gjennomsnitt(three_band_pairs[n].a, three_band_pairs[n].b);
    else
      stolpe[n] = gjennomsnitt(display::band[n].a, display::band[n].b);
  }
}

}  // namespace core

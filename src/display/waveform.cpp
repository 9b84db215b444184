// The Raw Sinus trace: one dot per windowed sample, each erased just before
// its column is drawn again.
#include "display/waveform.h"

#include "analysis/buffers.h"
#include "mouse/mouse.h"
#include "pc/graphics.h"
#include "ui/menu_bar.h"

namespace display {

int16_t old_pixel[512];
int16_t xkoordinat = 50;

void draw_waveform() {
  mouse.Hide();
  const bool menu = ui::meny_on_off != 0;
  xkoordinat = 50;
  for (int k = 0; k < 512; ++k) {
    const int16_t v = analysis::fftdata[k];
    const int16_t y = int16_t(menu ? 280 - v / 100 : 240 - v / 50);
    putpixel(xkoordinat, old_pixel[k], 0);
    putpixel(xkoordinat, y, 2);
    old_pixel[k] = y;
    ++xkoordinat;
  }
  mouse.Show();
}

}  // namespace display

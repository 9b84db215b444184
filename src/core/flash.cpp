/*
 * Lights palette entry 0 when the chosen rule fires and restores it on the next call, so a lasting
 * trigger blinks.
 */
#include "core/frame_steps.h"
#include "core/state.h"
#include "pc/graphics.h"

namespace core {

namespace {
bool flash_rule_fires(bool clip) {
  // Smaller rows are louder: below 110 means a tall bar.
  if (bass_flash) return stolpe[1] < 110 || stolpe[2] < 150;
  if (treble_flash) return stolpe[14] < 110 || stolpe[13] < 150;
  if (clipping) return clip;
  return false;
}
}  // namespace

void background_flash(bool clip) {
  if (blinkflag) {
    setrgbpalette(0, background.r, background.g, background.b);
    blinkflag = 0;
    return;
  }
  if (flash_rule_fires(clip)) {
    setrgbpalette(0, 40, 40, 40);
    blinkflag = 1;
  }
}

}  // namespace core

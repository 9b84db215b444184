/*
 * Brings the program up, hands over to the frame loop and takes everything down again. Settings
 * are loaded and the sample buffers set up before capture starts, because the first recorded block
 * goes straight into those buffers. If capture cannot be opened, startup returns false and
 * tormeld_main goes directly to shutdown, while a graphics failure or a refused first block ends
 * the process on the spot. The mixer levels that start-up saves and zeroes are put back by
 * shutdown.
 */
#include "analysis/buffers.h"
#include "analysis/fft.h"
#include "analysis/scales.h"
#include "core/fixed_settings.h"
#include "core/program.h"
#include "core/state.h"
#include "display/bars.h"
#include "display/grid3d.h"
#include "display/labels.h"
#include "display/ranges.h"
#include "mouse/mouse.h"
#include "pc/console.h"
#include "pc/graphics.h"
#include "pc/programs.h"
#include "pc/runtime.h"
#include "pc/soundkit.h"
#include "settings/settings_file.h"
#include "settings/snapshot.h"
#include "ui/keyboard.h"
#include "ui/menu_bar.h"

namespace core {

namespace {

void open_graphics() {
  int driver = VGA;
  int mode = VGAHI;
  initgraph(&driver, &mode, "C:\\TC\\BGI");
  // graphresult resets the stored error when it is read, so the code is kept for both the test and
  // the message.
  int result = graphresult();
  if (result < 0) {
    con_printf("Graphics error: %s\n", grapherrormsg(result));
    con_printf("Press any key to halt:");
    getch();
    pc::exit_program(1);
  }
}

// The first argument is a palette register and the components run 0..63, the VGA scale.
void program_palette() {
  setrgbpalette(0, background.r, background.g, background.b);
  setrgbpalette(2, label.r, label.g, label.b);
  setrgbpalette(4, text.r, text.g, text.b);
  setrgbpalette(20, 0, 0, 20);
  setrgbpalette(7, 40, 40, 43);
  setrgbpalette(1, graph.r, graph.g, graph.b);
}

// Both levels must be read before they are zeroed, or shutdown would have nothing to restore. The
// setter takes the level first, then the pair that the getter takes.
void silence_card_outputs() {
  MVInitMixerCode(0);
  saved_mixer_0_6 = int16_t(cMVGetMixerFunction(0, 6));
  saved_mixer_0_13 = int16_t(cMVGetMixerFunction(0, 13));
  cMVSetMixerFunction(0, 0, 6);
  cMVSetMixerFunction(0, 0, 13);
}

// false when capture could not be opened; a block that cannot be recorded ends the program.
bool open_capture() {
  if (OpenPCMBuffering(-1, -1, 4, 4) != 0) {
    con_printf("Error trying to open PCM buffering.\n");
    return false;
  }
  if (PCMState(SampleRate, 0, 0, 16) != 0) {
    con_printf("Error setting sample rate.\n");
    return false;
  }
  // The length is in bytes, two for each 16-bit sample.
  if (RecordThisBlock(analysis::buffer[0], fftlen * 2L, callback1) == 0) {
    ClosePCMBuffering();
    closegraph();
    con_printf("Error recording block.\n");
    pc::exit_program(1);
  }
  // Block 0 is now recording, so block 1 is the next one to queue.
  queue_buffer = 1;
  return true;
}

void draw_labels() {
  if (graf3)
    display::show_graph3_text();
  else if (graf2)
    display::show_graph2_text();
  else if (!graf7 && !graf6)
    display::show_graph1_text();
}

void set_up_mouse() {
  if (!Mouse::exists) return;
  mouse.xLimit(0, 640);
  mouse.yLimit(0, 480);
  mouse.MickToPix(4, 4);
  mouse.SetSpeedThreshold(32);
  mouse.Enable();
}

}  // namespace

bool startup() {
  avslutt = 0;
  spawnl(P_WAIT, "kvimo1.dat", "kvimo1.dat", "/W3", "/DIS", "/FAD", "/KEY", nullptr);
  // Drops a key pressed while the spawned program ran, so it is not taken as input later.
  if (kbhit()) getch();
  settings::load_from_file();
  analysis::setup_buffers(fftlen);
  analysis::compute_window_function();
  analysis::InitializeFFT(fftlen);
  open_graphics();
  program_palette();
  silence_card_outputs();
  ui::setup_vga();
  settings::load_temp_file();
  display::setup_grid();
  if (!open_capture()) return false;
  ui::init_meny();
  display::change_bar_ranges();
  draw_labels();
  display::init_display_state();
  analysis::setup_xscale();
  analysis::setup_linscales();
  // Makes the first frame start its bars from the base of the mode.
  nullstill = 1;
  set_up_mouse();
  setrgbpalette(57, 60, 0, 0);
  return true;
}

void shutdown() {
  ClosePCMBuffering();
  settings::save_to_file();
  cMVSetMixerFunction(saved_mixer_0_6, 0, 6);
  cMVSetMixerFunction(saved_mixer_0_13, 0, 13);
  mouse.Hide();
  if (spawnl(P_WAIT, "kvimo2.dat", "kvimo2.dat", "/W2", "/FAD", nullptr) < 0) closegraph();
}

int tormeld_main() {
  if (startup()) frame_loop();
  shutdown();
  return 0;
}

}  // namespace core

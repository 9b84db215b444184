/*
 * Runs the analyser one recorded block at a time: frame_pass waits for a filled block, windows it
 * into fftdata, queues the next buffer, then transforms, draws and reports. Two buffers alternate,
 * with process_buffer, queue_buffer and the callback's record_buffer each flipping between 0 and
 * 1; the callback's flag says when a block is ready.
 */
#include <algorithm>
#include <iterator>

#include "analysis/buffers.h"
#include "analysis/fft.h"
#include "analysis/scales.h"
#include "core/fixed_settings.h"
#include "core/frame_steps.h"
#include "core/program.h"
#include "core/state.h"
#include "display/bars.h"
#include "display/colors.h"
#include "display/grid3d.h"
#include "display/labels.h"
#include "display/ranges.h"
#include "display/waveform.h"
#include "mouse/mouse.h"
#include "pc/console.h"
#include "pc/frame_probe.h"
#include "pc/graphics.h"
#include "pc/runtime.h"
#include "pc/soundkit.h"
#include "ui/keyboard.h"
#include "ui/menu_bar.h"
#include "ui/menu_commands.h"

namespace core {

namespace {

int16_t other(int16_t block) { return block == 0 ? 1 : 0; }

int mode_number() {
  const int16_t* flags[] = {&graf1, &graf2, &graf3, &graf4, &graf5, &graf6, &graf7};
  for (int i = 0; i < 7; ++i)
    if (*flags[i]) return i + 1;
  return 0;
}

// graf2 and graf6 have no branch here: the first is drawn column by column in
// compute_display_values, the second in frame_pass.
void draw_mode() {
  if (graf1)
    display::draw_normal();
  else if (graf7)
    display::grid_update();
  else if (graf4)
    display::draw_center();
  else if (graf5)
    display::draw_inverse();
  else if (graf3)
    display::draw_bass_center_treble();
}

// The length is in bytes: 512 samples of 16 bits make 1024. On failure, sound and graphics are
// closed before the message is printed.
void queue_next_block() {
  int result = QueueThisBlock(analysis::buffer[queue_buffer], fftlen * 2L, callback1);
  queue_buffer = other(queue_buffer);
  if (result != 0) {
    ClosePCMBuffering();
    closegraph();
    con_printf("Error recording block.\n");
    pc::exit_program(1);
  }
}

// Tells the machine what the frame just drawn showed.
void report_frame(const int16_t (&bands)[14], bool clip) {
  pc::FrameReport report;
  std::copy(std::begin(bands), std::end(bands), report.bands);
  std::copy(stolpe + 1, stolpe + 15, report.bars);
  report.mode = mode_number();
  report.menu = ui::meny_on_off;
  report.help = ui::help_on_off;
  report.clip = clip ? 1 : 0;
  report.windfunc = analysis::windfunc;
  report.ys = analysis::ys;
  report.bar_range = display::bar_range;
  report.cols = soyle_tmp;
  std::copy(display::maxpeek_array + 1, display::maxpeek_array + 15, report.peaks);
  report.block = analysis::buffer[other(process_buffer)];  // not queued again yet
  report.spectrum = analysis::fftdata;
  report.bin_index = analysis::BitReversed;
  report.col_bins = analysis::x;
  report.labels = display::bar_labels(display::bar_range);
  pc::frame_done(report);
}

}  // namespace

bool condition_block() {
  bool clip = false;
  const int16_t* block = analysis::buffer[process_buffer];
  for (int i = 0; i < fftlen; ++i) {
    int16_t s = block[i];
    if (s == 32767 || s == -32768) clip = true;
    // The product needs 32 bits before the shift: a sample of 16384 with a window value of 32767
    // gives 16383. The recorded block stays unchanged for report_frame.
    analysis::fftdata[i] = int16_t((int32_t(s) * analysis::wind[i]) >> 15);
  }
  return clip;
}

void frame_pass() {
  if (mouse.Pressed(1))
    ui::init_meny();
  else if (mouse.Pressed(0))
    ui::mus_meny();

  while (analysis::flag[process_buffer].load() == 0 && !kbhit()) pc::halt();
  // A key ends the pass before the flag is cleared, so a ready block waits for the next pass.
  if (kbhit()) return;

  pc::frame_begun();
  bool clip = condition_block();
  analysis::flag[process_buffer].store(0);
  process_buffer = other(process_buffer);
  queue_next_block();

  if (graf6) {
    display::draw_waveform();
  }
  analysis::realfft(analysis::fftdata);
  compute_display_values();
  if (nullstill) display::reset_bars();
  compute_band_values();
  int16_t bands[14];
  std::copy(stolpe + 1, stolpe + 15, bands);  // before the bars are mapped for drawing
  // Must precede map_bars(), as the flash limits are compared with unmapped rows.
  background_flash(clip);
  display::map_bars();

  mouse.Hide();
  draw_mode();
  mouse.Show();
  if (display::disco) display::farge_tull();

  // Saved after drawing, so the next frame finds what this one showed.
  for (int i = 0; i <= 14; ++i) display::old_stolpe[i] = stolpe[i];
  for (int i = 0; i <= 4; ++i) display::old_stolpe3[i] = display::stolpe3[i];
  nullstill = 0;

  report_frame(bands, clip);
}

// process_input() is called only when a key is waiting; its false result ends the loop, as does
// avslutt.
void frame_loop() {
  while ((!kbhit() || ui::process_input()) && !avslutt) frame_pass();
}

}  // namespace core

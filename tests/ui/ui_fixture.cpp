/*
 * Gives each interaction test a scripted machine, an open graphics screen and known values in the
 * program's global variables. Those globals outlive a test, so SetUp writes them again every time,
 * while the large analysis tables are built once per process. SetUp installs the script machine
 * before it starts the mouse, graphics and mixer, and TearDown removes it last. In between, the
 * helpers feed clicks through the script and read results back from the screen's pixels and the
 * collected log.
 */
#include "ui_fixture.h"

#include "analysis/buffers.h"
#include "analysis/fft.h"
#include "analysis/scales.h"
#include "core/fixed_settings.h"
#include "core/state.h"
#include "display/bars.h"
#include "display/colors.h"
#include "display/grid3d.h"
#include "display/ranges.h"
#include "mouse/mouse.h"
#include "pc/console.h"
#include "pc/graphics.h"
#include "pc/mixer.h"
#include "pc/mousedrv.h"
#include "pc/pclog.h"
#include "pc/runtime.h"
#include "pc/screen.h"
#include "pc/soundkit.h"
#include "ui/menu_bar.h"
#include "ui/menu_commands.h"

namespace ui_test {

namespace {
// Only the allocation and FFT tables are shared between tests; SetUp clears the data held in them.
void tables_once() {
  static bool ready = false;
  if (ready) return;
  analysis::setup_buffers(core::fftlen);
  analysis::InitializeFFT(core::fftlen);
  ready = true;
}
}  // namespace

void UiTest::SetUp() {
  machine::clear_quit_request();
  machine::install(&m);
  pc::reset_keyboard();
  pc::mousedrv::reset();
  pc::mousedrv::set_installed(true);
  pc::run_startup_hooks();
  mouse.Enable();
  mouse.xLimit(0, 639);
  mouse.yLimit(0, 479);
  int driver = DETECT, graphics_mode = 0;
  initgraph(&driver, &graphics_mode, "");
  pc::screen().reset();
  pc::mixer::reset_driver();
  pc::mixer::reset();
  MVInitMixerCode(0);
  // Attached after the mixer's own start, so its lines don't count as a test's. The sink holds
  // `this`, which is why TearDown has to detach it.
  pc::set_log_sink([this](std::string_view line) { log_.emplace_back(line); });

  tables_once();
  for (int i = 0; i < core::fftlen; ++i) analysis::fftdata[i] = 0;
  for (int16_t& row : analysis::lasty) row = 450;
  analysis::windfunc = 0;
  analysis::compute_window_function();
  analysis::ys = 5;
  analysis::setup_xscale();
  analysis::setup_linscales();
  display::bar_range = 1;
  display::change_bar_ranges();
  display::label_farge = display::stolpe_farge = display::peek_farge = display::grid_farge = 0;
  display::grid_dybde = 20;
  display::grid_plot_vanlig = 1;
  display::grid_plot_parabel = display::grid_plot_hyperbel = 0;
  display::grid_filled = 0;
  display::setup_grid();
  set_mode(normal);
  core::micvol = core::auxvol = 50;
  core::bass_flash = core::treble_flash = core::clipping = 0;
  core::avslutt = 0;
  core::nullstill = 0;
  ui::meny_on_off = 0;
  ui::help_on_off = 0;
}

void UiTest::TearDown() {
  // Has to come before clear_quit_request, which would wipe the evidence.
  EXPECT_FALSE(machine::quit_requested()) << "the program waited for input the script never gave";
  pc::set_log_sink(nullptr);
  closegraph();
  pc::run_exit_hooks();
  machine::install(nullptr);
  machine::clear_quit_request();
}

void UiTest::set_mode(int n) {
  // Mode 3 sets graf3 alone; an n outside 1 to 7 clears all seven flags.
  int16_t* flags[] = {&core::graf1, &core::graf2, &core::graf3, &core::graf4,
                      &core::graf5, &core::graf6, &core::graf7};
  for (int i = 0; i < 7; ++i) *flags[i] = int16_t(i + 1 == n);
}

int UiTest::mode() {
  const int16_t* flags[] = {&core::graf1, &core::graf2, &core::graf3, &core::graf4,
                            &core::graf5, &core::graf6, &core::graf7};
  // Stays 0 when no flag is set and turns to -1 for good once a second one is found, so a broken
  // exclusive choice can't pass for a mode.
  int found = 0;
  for (int i = 0; i < 7; ++i)
    if (*flags[i]) found = found ? -1 : i + 1;
  return found;
}

void UiTest::show_menu(bool shown) {
  // init_meny toggles the bar, so it must start from hidden to end up shown.
  ui::meny_on_off = 0;
  if (shown) ui::init_meny();
  mouse.yLimit(0, 479);
}

int UiTest::left_click(int x, int y) {
  m.click(0, x, y);
  // EXPECT rather than ASSERT, which can't be used in a function returning a value.
  EXPECT_TRUE(mouse.Pressed(0));
  return ui::mus_meny();
}

int UiTest::pixel(int x, int y) const { return pc::screen().pixels[y][x]; }

bool UiTest::any_pixel(int left, int top, int right, int bottom, int colour) const {
  // All four edges belong to the rectangle.
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      if (pixel(x, y) == colour) return true;
  return false;
}

std::vector<std::string> UiTest::mixer_sets() const {
  std::vector<std::string> sets;
  // rfind at position 0 is a prefix test; the lines keep their logged order.
  for (const std::string& line : log_)
    if (line.rfind("mixer set", 0) == 0) sets.push_back(line);
  return sets;
}

}  // namespace ui_test

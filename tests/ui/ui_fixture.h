// The program's state for user interaction tests: graphics open, a mouse with
// the whole screen to move in, the analysis tables and the default settings.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/script_machine.h"

namespace ui_test {

enum Mode { normal = 1, voice = 2, bass_c_treble = 3, center = 4, inverse = 5, raw_sinus = 6, grid = 7 };

class UiTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes mode n the only one.
  static void set_mode(int n);
  static int mode();
  // Shows the menu bar as start-up does (or leaves it hidden).
  void show_menu(bool shown);
  // A left click as the frame loop hands it on: the press is taken, then mus_meny.
  int left_click(int x, int y);
  int pixel(int x, int y) const;
  // Whether any pixel of the rectangle has the colour.
  bool any_pixel(int left, int top, int right, int bottom, int colour) const;
  // Mixer "set" lines of the platform log since SetUp.
  std::vector<std::string> mixer_sets() const;

  testing_support::ScriptMachine m;

 private:
  std::vector<std::string> log_;
};

}  // namespace ui_test

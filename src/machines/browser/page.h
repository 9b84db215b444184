// The page around the canvas, reached from C++ (page.js, capture.js and aux.js do
// the browser's side). Every wait is a Promise that a timer, input or audio
// resolves: nothing here spins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "machine/machine.h"

namespace browser::page {

// Mounts the persistent settings folder and loads it from the browser's
// storage; a replaced file in it is written back by itself.
void mount_settings(const char* folder);
// Writes the settings folder back to storage and waits until it is stored.
void store_settings();

// Milliseconds since the page began, with sub-millisecond resolution.
double now_ms();
// Sleeps at most timeout_ms (negative: no timeout), or until input, wake(),
// or until at least samples_wanted samples are queued (0: audio
// does not end the wait).
void wait(double timeout_ms, std::size_t samples_wanted);
// Ends the current (or the next) wait early.
void wake();

// Run settings from the page's address (page.js checks them; 0: not given).
struct UrlSettings {
  int mode = 0;         // 1..7
  int range = 0;        // 1..5
  int sensitivity = 0;  // 1..21
  enum class Menu { as_saved, hidden, shown } menu = Menu::as_saved;
  bool auto_sensitivity = false;  // ?auto or ?sensitivity=auto
};
UrlSettings url_settings();
// How colour 0 is shown: -1 as it is, -2 transparent, else as 0xRRGGBB
// (an overlay, which also shows no pointer).
int colour_zero();

// Starts the page's capture (the microphone where the browser grants it,
// and the Aux source the page plays); false with the reason where the
// browser has no audio capture at all.
bool open_capture(std::string& error);
void close_capture();
// The audio has stopped coming (the browser took its audio away) since it opened.
bool capture_lost();
// The rate the samples come at (22050 unless the browser refused it).
double capture_rate();
// Moves up to max queued samples into mic and as many aux frames (left,
// right: 2 max values) into aux; returns how many.
std::size_t take_samples(int16_t* mic, int16_t* aux, std::size_t max);

// Shows rows top .. bottom - 1 of 640 x 480 RGBA pixels on the canvas, which
// keeps the others; a present that changed nothing passes top == bottom.
void draw(const uint8_t* rgba, int top, int bottom);
// The canvas's place in the page: client coordinates of its top-left corner
// and its shown size in CSS pixels.
struct CanvasBox {
  double left = 0, top = 0, width = machine::screen_width, height = machine::screen_height;
};
CanvasBox canvas_box();

// Publishes a processed frame as window.tormeld, with the 16 colours shown.
void report_frame(uint64_t frame, const machine::FrameReport& report, const machine::FrameView& view);

// The program has ended with status: the page says so and offers a new start.
void program_ended(int status);

}  // namespace browser::page

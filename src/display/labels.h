// Graph labels: bar names and dot grid, Voice Analyzer axis, three-band names.
#pragma once

namespace display {
void show_graph1_text();
void show_graph2_text();
void show_graph3_text();
// The 14 bar labels of a spectrum range, nullptr outside 1..5.
const char* const* bar_labels(int range);
}  // namespace display

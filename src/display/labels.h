// Graph labels: bar names and dot grid, Voice Analyzer axis, three-band names.
#pragma once

namespace display {
void show_graph1_text();
void show_graph2_text();
void show_graph3_text();
}  // namespace display

// The built-in demo: 16 s of music-like signal (drums, bass line, chords and a
// melody in A minor at 120 beats per minute), looping, the same on every run.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "machines/sources/audio_source.h"

namespace sources {

constexpr int demo_loop_samples = 16 * sample_rate;

// One pass of the loop.
std::vector<int16_t> render_demo_loop();
std::unique_ptr<AudioSource> make_demo();

}  // namespace sources

// Helpers for whole runs under faults: other programs than the built
// tormeld-sim, the stand-in PC's log, hand-made sound files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/sim_run.h"

namespace reliability {

using testing_support::run_program;

// The lines of a text file (empty lines kept out), empty when it is missing.
std::vector<std::string> file_lines(const std::filesystem::path& file);

// The index of the first line from FROM on that starts with PREFIX, -1 when none does.
long line_starting(const std::vector<std::string>& lines, const std::string& prefix, long from = 0);

// A 16-bit PCM WAV file of CHANNELS interleaved channels.
void write_wav(const std::filesystem::path& file, int rate, int channels,
               const std::vector<int16_t>& samples);

// N samples of a sine at HZ, amplitude AMP of full scale, at RATE.
std::vector<int16_t> sine(int n, double hz, int rate, double amp = 0.5);

// Whether TEXT is a settings file of the fourteen keys in order, each with a decimal value.
bool valid_settings_file(const std::string& text);

}  // namespace reliability

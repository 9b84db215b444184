// The machine's settings for this run laid over the settings record.
#pragma once

#include <string>

namespace settings {

// Reads the run's lines into the record as file lines are read, keeping what
// each field held before.
void apply_run_settings();

// The record's text for the file, where a field that still holds its run value
// is written with the value it held before that value was laid over it.
std::string format_settings_for_file();

}  // namespace settings

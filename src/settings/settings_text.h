// Reading and writing the settings record as the text of TORMELD.INI.
#pragma once

#include <cstdio>
#include <string>

namespace settings {

// Reads lines (pieces of at most 199 characters) until the end of the file and
// tries every key on each, in order; a matching key sets its record field. A
// UTF-8 byte order mark at the start of the file is skipped.
// False when the file could not be read (a read error, a directory).
bool read_settings(std::FILE* file);

// The fourteen lines of the record, "<key>: <value>\n" each, in key order.
std::string format_settings();

}  // namespace settings

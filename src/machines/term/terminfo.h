// The terminfo entry's colour count, on its own: <term.h> defines names
// (struct term, columns, lines) that must not meet the machine's code.
#pragma once

namespace terminfo {

// The entry's "colors", or -1 without an entry.
int colours(const char* term_name);

}  // namespace terminfo

// Reads the text page back out of a picture of the 640 x 480 screen, cell by
// cell against the PC's font, so that tests can check what a shot says.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// lit(x, y): whether screen pixel (x, y) is drawn in a text colour (not the
// background). Gives the 25 rows without trailing blanks; a cell that is no
// glyph of the font reads '?'.
std::vector<std::string> read_text_page(const std::function<bool(int x, int y)>& lit);

// The rows joined with newlines, for messages.
std::string joined(const std::vector<std::string>& rows);

}  // namespace testing_support

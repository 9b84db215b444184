// The colours a terminal can show: 24-bit, the 256-colour palette or the 16
// ANSI colours, as the terminal reports, and the escape sequences that set them.
#pragma once

#include <cstdint>
#include <string>

namespace term {

enum class ColourDepth { direct, palette256, ansi16 };

// COLORTERM=truecolor or 24bit means 24-bit colour; otherwise the terminfo
// entry of TERM says how many colours (256 or more: the palette, else 16).
// Without an entry a TERM naming 256color gives the palette.
ColourDepth detect_colour_depth();
// "24bit", "256" or "16" (also "truecolor"); false for anything else.
bool parse_colour_depth(const std::string& text, ColourDepth& depth);

// 0xRRGGBB to what the depth sends: the colour itself, or a palette index.
uint32_t quantise(uint32_t rgb, ColourDepth depth);
// Appends the SGR parameters (no ESC [ or m) that set the foreground or
// background to a quantised colour.
void append_colour(std::string& out, uint32_t colour, ColourDepth depth, bool background);

}  // namespace term

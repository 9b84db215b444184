/*
 * Reduces 24-bit colours to what a terminal can show and writes the matching SGR parameters. A
 * depth is picked once, from the user's text or from the environment. After that a colour goes
 * through quantise, which gives a plain colour or a palette index, and that result goes to
 * append_colour with the same depth, because the number means something different at each depth.
 * Nothing here keeps state, so equal input gives equal output apart from the environment lookups.
 */
#include "machines/term/colours.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "machines/term/terminfo.h"

namespace term {

namespace {

// Channel values of the 6 x 6 x 6 cube. The steps are uneven (95 first, then 40 apart), so the
// nearest level is searched for, not computed by division.
constexpr uint8_t cube_levels[6] = {0, 95, 135, 175, 215, 255};

// xterm's 16 colours.
constexpr uint32_t ansi_colours[16] = {
    0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd, 0x00cdcd, 0xe5e5e5,
    0x7f7f7f, 0xff0000, 0x00ff00, 0xffff00, 0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff,
};

int channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xff); }

// Squared distance, enough for comparing; at most 3 * 255 * 255 = 195075, well inside an int.
int distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift : {16, 8, 0}) {
    int c = channel(a, shift) - channel(b, shift);
    d += c * c;
  }
  return d;
}

// Returns the index of the level, not the level itself. A tie keeps the lower one: 115 is 20 from
// both 95 and 135 and gives 1.
int nearest_level(int c) {
  int best = 0;
  for (int i = 1; i < 6; ++i)
    if (std::abs(cube_levels[i] - c) < std::abs(cube_levels[best] - c)) best = i;
  return best;
}

uint32_t palette256(uint32_t rgb) {
  int r = nearest_level(channel(rgb, 16)), g = nearest_level(channel(rgb, 8)),
      b = nearest_level(channel(rgb, 0));
  uint32_t cube = static_cast<uint32_t>(cube_levels[r]) << 16 | static_cast<uint32_t>(cube_levels[g]) << 8 |
                  cube_levels[b];
  // Steps are 8, 18 ... 238, so subtracting 8 and adding 5 rounds to the nearest. The clamp keeps
  // the step in 0 to 23: an average of 128 gives 125 / 10 = 12, level 128.
  int grey_step = std::clamp((channel(rgb, 16) + channel(rgb, 8) + channel(rgb, 0)) / 3 - 8 + 5, 0, 239) / 10;
  uint32_t grey_level = static_cast<uint32_t>(8 + 10 * grey_step);
  uint32_t grey = grey_level << 16 | grey_level << 8 | grey_level;
  // Grey must be strictly closer to win. 0x808080 is exact as grey (index 244) while the cube
  // offers 135; white is exact in the cube (index 231) while grey stops at 238.
  if (distance(rgb, grey) < distance(rgb, cube)) return static_cast<uint32_t>(232 + grey_step);
  return static_cast<uint32_t>(16 + 36 * r + 6 * g + b);
}

uint32_t ansi16(uint32_t rgb) {
  uint32_t best = 0;
  for (uint32_t i = 1; i < 16; ++i)
    if (distance(rgb, ansi_colours[i]) < distance(rgb, ansi_colours[best])) best = i;
  return best;
}

}  // namespace

ColourDepth detect_colour_depth() {
  if (const char* colorterm = std::getenv("COLORTERM")) {
    if (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)
      return ColourDepth::direct;
  }
  int colours = terminfo::colours(std::getenv("TERM"));
  if (colours >= 256) return ColourDepth::palette256;
  // A negative count is taken as no usable entry, so the name decides; an entry that reports fewer
  // than 256 colours is believed.
  if (colours < 0) {
    const char* name = std::getenv("TERM");
    if (name != nullptr && std::strstr(name, "256color") != nullptr) return ColourDepth::palette256;
  }
  return ColourDepth::ansi16;
}

// On false, depth is left as it was.
bool parse_colour_depth(const std::string& text, ColourDepth& depth) {
  if (text == "24bit" || text == "truecolor") {
    depth = ColourDepth::direct;
  } else if (text == "256") {
    depth = ColourDepth::palette256;
  } else if (text == "16") {
    depth = ColourDepth::ansi16;
  } else {
    return false;
  }
  return true;
}

uint32_t quantise(uint32_t rgb, ColourDepth depth) {
  // Drops the top byte so that colours differing only there come out equal.
  rgb &= 0xffffff;
  switch (depth) {
    case ColourDepth::direct:
      return rgb;
    case ColourDepth::palette256:
      return palette256(rgb);
    case ColourDepth::ansi16:
      return ansi16(rgb);
  }
  return rgb;
}

void append_colour(std::string& out, uint32_t colour, ColourDepth depth, bool background) {
  switch (depth) {
    case ColourDepth::direct:
      out += background ? "48;2;" : "38;2;";
      out += std::to_string(channel(colour, 16));
      out += ';';
      out += std::to_string(channel(colour, 8));
      out += ';';
      out += std::to_string(channel(colour, 0));
      return;
    case ColourDepth::palette256:
      out += background ? "48;5;" : "38;5;";
      out += std::to_string(colour);
      return;
    case ColourDepth::ansi16:
      // Bright colours have their own range: index 9 becomes 61, so 91 as foreground and 101 as
      // background, while index 1 gives 31 and 41.
      out += std::to_string((background ? 40 : 30) + (colour < 8 ? colour : colour - 8 + 60));
      return;
  }
}

}  // namespace term

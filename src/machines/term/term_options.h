// tormeld-term's command line.
#pragma once

#include <string>
#include <vector>

#include "machines/common/bars_out_options.h"
#include "machines/term/colours.h"

namespace term {

struct TermOptions {
  std::string mic = "demo";  // a source (machines/term/term_sources.h)
  bool mic_given = false;
  std::string aux;  // none when empty
  bool colours_given = false;
  ColourDepth colours = ColourDepth::direct;
  bool mouse = true;
  bool auto_sensitivity = false;
  int fps = 30;
  common::BarsOptions bars;  // --bars-out, --bars, --bars-max, --delay
  bool list_devices = false;
  bool help = false;
  bool version = false;
};

// False with a one-line reason on a bad command line.
bool parse_term_options(const std::vector<std::string>& args, TermOptions& options, std::string& error);
std::string term_usage();

}  // namespace term

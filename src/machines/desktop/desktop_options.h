// tormeld's command line: the desktop machine's own options (the program
// itself reads none).
#pragma once

#include <string>
#include <vector>

#include "machines/common/bars_out_options.h"
#include "machines/desktop/audio_devices.h"

namespace desktop {

struct DesktopOptions {
  bool help = false;
  bool version = false;
  bool list_devices = false;
  bool fullscreen = false;
  int scale = 0;             // 0: the largest whole scale that fits the screen
  std::string dir;           // --dir: the working directory (TORMELD.INI's folder)
  bool config_home = false;  // --config-home: the user's configuration folder instead
  bool auto_sensitivity = false;
  CaptureChoice capture;
  common::BarsOptions bars;  // --bars-out, --bars, --bars-max, --delay
  std::string audio;         // --audio: "sdl", "native", or empty (native where the server answers)
};

constexpr int max_scale = 8;

// "--name value" or "--name=value". False with a one-line reason.
bool parse_desktop_options(const std::vector<std::string>& args, DesktopOptions& options, std::string& error);

std::string desktop_usage();

// The --list-devices text: capture devices and output monitors, one name a line.
std::string device_list_text(const AudioDevices& devices);

// An unknown --mic or --aux device: the reason, empty when the choice is offered.
std::string check_choice(const CaptureChoice& choice, const AudioDevices& devices);

}  // namespace desktop

/*
 * Turns the command line into a DesktopOptions, and writes the texts that go with it: the usage,
 * the device list and the reason an unknown device is refused. Parsing looks at the words alone
 * and asks no audio server, so a misspelt device name passes parse_desktop_options and is caught
 * by check_choice once an AudioDevices list is at hand. Failures come back as one line of text for
 * the caller to print, with the user's own words passed through printable first. The device list
 * and check_choice work on the same capture names, so a name copied from the list matches as long
 * as printable left it unchanged.
 */
#include "machines/desktop/desktop_options.h"

#include <algorithm>

#include "machines/common/quoted.h"

namespace desktop {

namespace {

using common::printable;

// Searching backwards from position 0 can match at the very start alone, so this is a prefix test:
// "Monitor of Speakers" passes, "My Monitor of X" does not.
bool is_monitor(const std::string& name) { return name.rfind("Monitor of ", 0) == 0; }

// The match is exact, including case and spaces.
bool offered(const AudioDevices& devices, const std::string& name) {
  return std::find(devices.capture.begin(), devices.capture.end(), name) != devices.capture.end();
}

// On false, scale may already hold the refused number: "9" stores 9 and then fails the range test,
// while "abc" leaves it alone.
bool parse_scale(const std::string& text, int& scale) {
  // The length and digit tests come before std::stoi, which throws on text without a number or one
  // too large for int. They also refuse signs and spaces, so "+2" fails; "08" passes and gives 8.
  if (text.empty() || text.size() > 2 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  scale = std::stoi(text);
  return scale >= 1 && scale <= max_scale;
}

}  // namespace

// Options are stored as they are met, so a repeated option keeps its last value, and after a false
// return the fields set by earlier arguments stay filled in.
bool parse_desktop_options(const std::vector<std::string>& args, DesktopOptions& options,
                           std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i], value;
    bool has_value = false;
    // Splits at the first '=' and for "--" words alone: "--dir=a=b" gives the name "--dir" and the
    // value "a=b", while "-h=1" stays whole and ends as an unknown option.
    if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      has_value = true;
    }
    // An option that needs a value must be named here as well as in the chain below; otherwise its
    // "=value" form is refused and its next argument is read as an option.
    const bool takes_value = name == "--mic" || name == "--aux" || name == "--scale" || name == "--dir" ||
                             name == "--audio" || common::is_bars_option(name, true);
    // The next argument is taken whatever it looks like, so "--mic --help" asks for a device
    // called "--help". Advancing i keeps the loop from reading the value again as an option.
    if (takes_value && !has_value) {
      if (i + 1 >= args.size()) {
        error = "option " + printable(name) + " needs a value";
        return false;
      }
      value = args[++i];
      has_value = true;
    }
    // An unknown name also lands here when it carries a value: "--foo=1" is reported as taking
    // none, while a bare "--foo" gets as far as the unknown option message.
    if (!takes_value && has_value) {
      error = "option " + printable(name) + " takes no value";
      return false;
    }
    if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--list-devices") {
      options.list_devices = true;
    } else if (name == "--fullscreen") {
      options.fullscreen = true;
    } else if (name == "--config-home") {
      options.config_home = true;
    } else if (name == "--dir") {
      // "--dir=" counts as having a value, so the emptiness has to be tested here. An empty dir is
      // what stands for no --dir given, in the test after the loop too.
      if (value.empty()) {
        error = "option --dir needs a folder";
        return false;
      }
      options.dir = value;
    } else if (name == "--audio") {
      if (value != "sdl" && value != "native") {
        error = "--audio takes sdl or native, not '" + printable(value) + "'";
        return false;
      }
      options.audio = value;
    } else if (name == "--auto-sensitivity") {
      options.auto_sensitivity = true;
    } else if (name == "--scale") {
      if (!parse_scale(value, options.scale)) {
        error = "--scale needs a whole number from 1 to " + std::to_string(max_scale) + ", not '" +
                printable(value) + "'";
        return false;
      }
    } else if (common::is_bars_option(name, true)) {
      // The bars parser writes its own reason into error, so there is nothing to add on failure.
      if (!common::parse_bars_option(name, value, options.bars, error)) return false;
    } else if (name == "--mic" || name == "--aux") {
      if (value.empty()) {
        error = "option " + printable(name) + " needs a device name";
        return false;
      }
      if (name == "--mic") {
        options.capture.mic = value;
      } else {
        // Both fields are set on each --aux, so a later one fully replaces an earlier one: "--aux
        // none --aux X" ends with aux_off false and aux "X". With "none" the name is left empty,
        // which check_choice skips.
        options.capture.aux_off = value == "none";
        options.capture.aux = options.capture.aux_off ? std::string() : value;
      }
    } else {
      error = "unknown option '" + printable(args[i]) + "' (see tormeld --help)";
      return false;
    }
  }
  // Tested after the loop so that the clash is found whichever of the two comes first.
  if (options.config_home && !options.dir.empty()) {
    error = "--dir and --config-home both choose the settings folder; give one";
    return false;
  }
  return true;
}

// The bars options' own help is spliced in between --version and --help, so their wording is kept
// in one place. The range given for --scale is plain text here and has to follow max_scale by
// hand.
std::string desktop_usage() {
  return "usage: tormeld [options]\n"
         "The analyser in a window, hearing this computer's audio server. Its settings\n"
         "live in TORMELD.INI in the working directory unless --dir or --config-home\n"
         "names another folder.\n"
         "\n"
         "  --list-devices      list the capture devices, output monitors and the\n"
         "                      applications playing now, then exit\n"
         "  --mic SOURCE        what the Mic input hears (default: the default input)\n"
         "  --aux SOURCE        what the Aux input hears (default: the default output's monitor)\n"
         "  --audio sdl|native  capture through SDL, or the sound server's own client\n"
         "                      (default: native where a PulseAudio or PipeWire server answers)\n"
         "  --fullscreen        start fullscreen (F11 or Alt+Enter toggles)\n"
         "  --scale N           open the window at N times 640 x 480 (1 to 8)\n"
         "  --dir DIR           run in DIR (must exist): TORMELD.INI is read and written there\n"
         "  --config-home       keep TORMELD.INI in $XDG_CONFIG_HOME/tormeld (default\n"
         "                      ~/.config/tormeld), created if missing; the desktop entry's way\n"
         "  --auto-sensitivity  press Up and Down as the music needs: Down soon while\n"
         "                      the loudest bar pins at the top, Up after 4 s low\n"
         "  --version           print the version\n" +
         common::bars_usage(true) +
         "  --help              print this help\n"
         "\n"
         "SOURCE is one of:\n"
         "  DEVICE              a device as --list-devices prints it (or the server's name)\n"
         "  default             the input's default\n"
         "  monitor             the monitor of the default output: all this computer plays\n"
         "  none                nothing (silence)\n"
         "  app:NAME            only the applications called NAME (name or program, any case),\n"
         "                      followed as they start and stop; native capture only\n"
         "e.g. only the music player: tormeld --aux app:player --mic none\n"
         "Exit status: the program's own;\n"
         "2 for bad options, unknown devices or no window to show.\n";
}

std::string device_list_text(const AudioDevices& devices) {
  // One pass sorts the names into two lists, each keeping the order of devices.capture.
  std::string inputs, monitors;
  for (const std::string& name : devices.capture)
    (is_monitor(name) ? monitors : inputs) += "  " + printable(name) + "\n";
  // An empty list is shown as "(none)", so the heading never stands alone.
  std::string text = "Capture devices (--mic, --aux):\n" + (inputs.empty() ? "  (none)\n" : inputs);
  text += "Output monitors (--aux, --mic):\n" + (monitors.empty() ? "  (none)\n" : monitors);
  text +=
      "Default Mic: " + (devices.default_input.empty() ? "(none)" : printable(devices.default_input)) + "\n";
  // The default monitor is named only when it is among the capture devices, so the text does not
  // offer a default that check_choice would refuse.
  const std::string monitor = devices.default_monitor();
  text += "Default Aux: " + (offered(devices, monitor) ? printable(monitor) : "(none)") + "\n";
  return text;
}

// An empty name means no device was asked for by name, and passes. The mic is looked at first, so
// when both names are unknown the reason speaks of the mic alone.
std::string check_choice(const CaptureChoice& choice, const AudioDevices& devices) {
  for (const std::string* name : {&choice.mic, &choice.aux})
    if (!name->empty() && !offered(devices, *name))
      return "no capture device '" + printable(*name) + "' (see tormeld --list-devices)";
  return {};
}

}  // namespace desktop

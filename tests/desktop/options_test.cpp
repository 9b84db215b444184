// tormeld's own command line and the device choices it names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machines/desktop/audio_devices.h"
#include "machines/desktop/desktop_options.h"

namespace {

using desktop::AudioDevices;
using desktop::CaptureChoice;
using desktop::DesktopOptions;

// Values are accepted as a separate argument ("--scale 3") or after an equals sign ("--scale=8").
// Each case starts from default options and checks the result with its own predicate, a lambda
// without captures so that it converts to a plain function pointer. Repeating an option lets the
// last one win: "--aux none --aux Quiet" ends with aux_off cleared and the name set.
TEST(DesktopOptions, ParsesEachOptionInBothForms) {
  struct Case {
    std::vector<std::string> args;
    bool (*holds)(const DesktopOptions&);
  };
  const Case cases[] = {
      {{},
       [](const DesktopOptions& o) {
         return !o.help && !o.fullscreen && !o.auto_sensitivity && o.scale == 0 && o.capture.mic.empty();
       }},
      {{"--help"}, [](const DesktopOptions& o) { return o.help; }},
      {{"--version"}, [](const DesktopOptions& o) { return o.version; }},
      {{"--list-devices"}, [](const DesktopOptions& o) { return o.list_devices; }},
      {{"--fullscreen", "--scale", "3"},
       [](const DesktopOptions& o) { return o.fullscreen && o.scale == 3; }},
      {{"--scale=8"}, [](const DesktopOptions& o) { return o.scale == 8; }},
      {{"--auto-sensitivity"}, [](const DesktopOptions& o) { return o.auto_sensitivity; }},
      {{"--mic", "Monitor of Speakers"},
       [](const DesktopOptions& o) { return o.capture.mic == "Monitor of Speakers"; }},
      {{"--aux=USB Mic"},
       [](const DesktopOptions& o) { return o.capture.aux == "USB Mic" && !o.capture.aux_off; }},
      {{"--aux", "none"}, [](const DesktopOptions& o) { return o.capture.aux_off && o.capture.aux.empty(); }},
      {{"--aux", "none", "--aux", "Quiet"},
       [](const DesktopOptions& o) { return !o.capture.aux_off && o.capture.aux == "Quiet"; }},
      {{}, [](const DesktopOptions& o) { return o.dir.empty() && !o.config_home; }},
      {{"--dir", "/tmp/a b"}, [](const DesktopOptions& o) { return o.dir == "/tmp/a b" && !o.config_home; }},
      {{"--dir=music"}, [](const DesktopOptions& o) { return o.dir == "music"; }},
      {{"--config-home"}, [](const DesktopOptions& o) { return o.config_home && o.dir.empty(); }},
  };
  for (const Case& c : cases) {
    // Fresh for every case, since the parser writes into the object it is given and flags from an
    // earlier case would otherwise carry over.
    DesktopOptions options;
    std::string error;
    ASSERT_TRUE(desktop::parse_desktop_options(c.args, options, error)) << error;
    EXPECT_TRUE(c.holds(options)) << testing::PrintToString(c.args);
  }
}

// The whole message is compared, so rewording one in the parser means changing it here. A missing
// value ("--mic") and an empty one ("--mic=") are told apart. The scale cases sit just outside
// both ends of 1 to 8, and "2x" shows that a leading digit isn't enough.
TEST(DesktopOptions, RefusesWithOneClearLine) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus' (see tormeld --help)"},
      {{"TORMELD.INI"}, "unknown option 'TORMELD.INI' (see tormeld --help)"},
      {{"--mic"}, "option --mic needs a value"},
      {{"--mic="}, "option --mic needs a device name"},
      {{"--scale", "0"}, "--scale needs a whole number from 1 to 8, not '0'"},
      {{"--scale", "9"}, "--scale needs a whole number from 1 to 8, not '9'"},
      {{"--scale", "2x"}, "--scale needs a whole number from 1 to 8, not '2x'"},
      {{"--fullscreen=yes"}, "option --fullscreen takes no value"},
      {{"--dir"}, "option --dir needs a value"},
      {{"--dir="}, "option --dir needs a folder"},
      {{"--config-home=/tmp"}, "option --config-home takes no value"},
      {{"--config-home", "--dir", "."}, "--dir and --config-home both choose the settings folder; give one"},
      // What the command line holds is escaped, never sent to the terminal raw.
      {{"\x1b]0;owned\x07"}, "unknown option '\\x1b]0;owned\\x07' (see tormeld --help)"},
      {{"--x\x1b[2J=1"}, "option --x\\x1b[2J takes no value"},
      {{"--scale", "1\n2"}, "--scale needs a whole number from 1 to 8, not '1\\n2'"},
  };
  for (const Case& c : cases) {
    DesktopOptions options;
    std::string error;
    EXPECT_FALSE(desktop::parse_desktop_options(c.args, options, error)) << testing::PrintToString(c.args);
    EXPECT_EQ(error, c.error);
    // The message must stay on one line even when the argument holds a newline: "1\n2" is shown
    // with a backslash and the letter n.
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

// A typical set of devices for the tests below: one microphone and two output monitors in a single
// capture list. default_output_monitor is left unset, so the default monitor has to be found from
// the output's name, "Speakers" leading to "Monitor of Speakers".
AudioDevices laptop() {
  AudioDevices d;
  d.capture = {"Built-in Mic", "Monitor of Speakers", "Monitor of HDMI"};
  d.default_input = "Built-in Mic";
  d.default_output = "Speakers";
  return d;
}

// An empty expected name means no aux input is opened. A choice is written as mic name, aux name,
// aux off; empty names ask for the defaults.
TEST(DesktopOptions, ChoosesTheAuxInput) {
  struct Case {
    const char* name;
    CaptureChoice choice;
    AudioDevices devices;
    std::string aux;
  };
  // Here the default Mic already records the speakers' monitor. Picking it for Aux as well would
  // capture the same source twice, so the result must be empty.
  AudioDevices monitor_as_mic = laptop();
  monitor_as_mic.default_input = "Monitor of Speakers";
  // The default output is still "Speakers", but its monitor isn't in the capture list, so no name
  // may be made up for it.
  AudioDevices no_monitors = laptop();
  no_monitors.capture = {"Built-in Mic"};
  const Case cases[] = {
      {"the default output's monitor", {}, laptop(), "Monitor of Speakers"},
      {"named", {"", "Monitor of HDMI", false}, laptop(), "Monitor of HDMI"},
      {"off", {"", "", true}, laptop(), ""},
      {"not twice when the default input is the monitor", {}, monitor_as_mic, ""},
      {"not twice when Mic is chosen as the monitor", {"Monitor of Speakers", "", false}, laptop(), ""},
      {"none where the server lists no monitor", {}, no_monitors, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(desktop::aux_device_for(c.choice, c.devices), c.aux) << c.name;
}

// The listing splits the one capture list into ordinary inputs and monitors, then names the
// defaults. The Default Aux line shows the monitor chosen when no option is given.
TEST(DesktopOptions, ListsDevicesByTheNamesTheOptionsTake) {
  EXPECT_EQ(desktop::device_list_text(laptop()),
            "Capture devices (--mic, --aux):\n"
            "  Built-in Mic\n"
            "Output monitors (--aux, --mic):\n"
            "  Monitor of Speakers\n"
            "  Monitor of HDMI\n"
            "Default Mic: Built-in Mic\n"
            "Default Aux: Monitor of Speakers\n");
  // With no devices at all, both sections and both defaults still appear, each reading "(none)".
  EXPECT_EQ(desktop::device_list_text(AudioDevices{}),
            "Capture devices (--mic, --aux):\n  (none)\nOutput monitors (--aux, --mic):\n  (none)\n"
            "Default Mic: (none)\nDefault Aux: (none)\n");
  // Names come from the server (a Bluetooth peer names itself): control characters are escaped.
  AudioDevices hostile = laptop();
  hostile.capture.push_back("Monitor of \x1b]0;owned\x07");
  // Setting this field overrides the match by name: default_output is still "Speakers", yet the
  // listing must show this monitor as Default Aux.
  hostile.default_output_monitor = hostile.capture.back();
  hostile.default_input = "Mic\x1b[2J";
  const std::string listed = desktop::device_list_text(hostile);
  // No raw escape byte may remain anywhere in the text. The next two checks confirm that the names
  // are still listed, with that byte spelled out as four visible characters.
  EXPECT_EQ(listed.find('\x1b'), std::string::npos) << listed;
  EXPECT_NE(listed.find("\n  Monitor of \\x1b]0;owned\\x07\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("Default Mic: Mic\\x1b[2J\nDefault Aux: Monitor of \\x1b]0;owned\\x07\n"),
            std::string::npos)
      << listed;
  // check_choice() returns an error line, or an empty string when the choice can be used. The
  // empty mic name passes as "use the default", so the message is about Aux, and the name it
  // quotes is escaped as in the listing.
  EXPECT_EQ(desktop::check_choice({"", "\x1b]0;x\x07", false}, laptop()),
            "no capture device '\\x1b]0;x\\x07' (see tormeld --list-devices)");
  // Either option takes a name from either section: a monitor may serve as Mic and a microphone as
  // Aux.
  EXPECT_EQ(desktop::check_choice({"Monitor of HDMI", "Built-in Mic", false}, laptop()), "");
  EXPECT_EQ(desktop::check_choice({"", "Monitor of Nothing", false}, laptop()),
            "no capture device 'Monitor of Nothing' (see tormeld --list-devices)");
}

}  // namespace

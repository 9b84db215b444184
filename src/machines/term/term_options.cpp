/*
 * Holds the help text and turns the command line into a TermOptions. Arguments are read from left
 * to right, and an option with a value takes the argument after it. Parsing stops at the first
 * mistake with a message in error, and text from the user goes through printable before it is
 * quoted there. Sound sources are stored as given, without checking them here.
 */
#include "machines/term/term_options.h"

#include <cstdlib>

#include "machines/common/quoted.h"

namespace term {

// The help for the bars options comes from the shared code that also parses them; its true
// argument matches the one given to is_bars_option below.
std::string term_usage() {
  return "Usage: tormeld-term [OPTION]...\n"
         "The spectrum analyser drawn in the terminal.\n"
         "\n"
         "  --mic SRC        the microphone input: a sound file, a generator\n"
         "                   (tone:HZ[:AMP], square:HZ[:AMP], sweep:HZ1:HZ2:SECONDS[:AMP],\n"
         "                   noise[:AMP[:SEED]], silence, demo) or live sound as tormeld\n"
         "                   takes it: a device as --list-devices prints it, default,\n"
         "                   monitor (the default output's monitor), app:NAME (what the\n"
         "                   application NAME plays) or none; demo by default, none when\n"
         "                   --aux is live. A file that exists wins over a word\n"
         "  --aux SRC        the aux input, the same way; silent by default\n"
         "  --list-devices   list the capture devices, output monitors and the\n"
         "                   applications playing, then exit\n"
         "  --colours DEPTH  24bit, 256 or 16; by default as the terminal reports\n"
         "                   (COLORTERM, then the terminfo entry of TERM)\n"
         "  --fps N          pictures a second at most, 1 to 60 (30)\n"
         "  --no-mouse       leave the mouse to the terminal (no mouse driver)\n"
         "  --auto-sensitivity  press Up and Down as the sound needs\n" +
         common::bars_usage(true) +
         "  --help           show this help\n"
         "  --version        show the version\n"
         "\n"
         "Ctrl+C asks the program to end; a second Ctrl+C ends it at once.\n";
}

// Writes into options as it goes, so defaults must be set beforehand, a repeated option takes its
// last value, and a failure leaves the earlier ones applied. --help and --version just set flags:
// a bad argument after them still makes the call fail.
bool parse_term_options(const std::vector<std::string>& args, TermOptions& options, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i on past the value, so the loop does not read it as an option. Whatever comes next is
    // taken, even if it begins with dashes. The reference a still names the option afterwards, as
    // it was bound before i moved.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = common::printable(a) + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string text;
    if (a == "--help" || a == "-h") {
      options.help = true;
    } else if (a == "--version") {
      options.version = true;
    } else if (a == "--no-mouse") {
      options.mouse = false;
    } else if (a == "--auto-sensitivity") {
      options.auto_sensitivity = true;
    } else if (a == "--list-devices") {
      options.list_devices = true;
    } else if (a == "--mic") {
      if (!value(options.mic)) return false;
      // Recorded apart from the text so that a chosen source can be told from the default, which
      // depends on --aux.
      options.mic_given = true;
    } else if (a == "--aux") {
      if (!value(options.aux)) return false;
    } else if (a == "--colours" || a == "--colors") {
      if (!value(text)) return false;
      // A rejected text leaves options.colours unchanged, and colours_given is set only after a
      // valid one.
      if (!parse_colour_depth(text, options.colours)) {
        error = "--colours takes 24bit, 256 or 16, not '" + common::printable(text) + "'";
        return false;
      }
      options.colours_given = true;
    } else if (common::is_bars_option(a, true)) {
      // Both steps fill in error themselves: value when the argument is missing, the shared parser
      // when it is wrong.
      if (!value(text) || !common::parse_bars_option(a, text, options.bars, error)) return false;
    } else if (a == "--fps") {
      if (!value(text)) return false;
      char* end = nullptr;
      long fps = std::strtol(text.c_str(), &end, 10);
      // The whole text must be a number: "30x" stops at the x and is refused. A number too big for
      // long comes back as the largest or smallest long, which the range test refuses too.
      if (text.empty() || *end != '\0' || fps < 1 || fps > 60) {
        error = "--fps takes a whole number from 1 to 60, not '" + common::printable(text) + "'";
        return false;
      }
      // The cast loses nothing, as fps is between 1 and 60 here.
      options.fps = static_cast<int>(fps);
    } else {
      // Also reached by a stray word without dashes, as there are no positional arguments.
      error = "unknown option '" + common::printable(a) + "' (try --help)";
      return false;
    }
  }
  return true;
}

}  // namespace term

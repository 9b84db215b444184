/*
 * Turns the command line into Options, stopping at the first error with the options partly filled.
 * parse_arguments sorts each argument into a loose file name, a flag, a plain text option or an
 * option with a checked value, and parse_checked hands the last kind to the parser that knows it.
 * Accepted options are also gathered as written in options.passed, apart from file names and the
 * two --video-each options. parse_options then makes the one test that needs the whole line.
 */
#include "machines/sim/options.h"

#include "machines/sources/numbers.h"

namespace sim {

namespace {

constexpr uint64_t max_frames = 1'000'000'000;
constexpr uint64_t max_frame_delay_ms = 10'000;
// Must stay within an int: alloc_fail and kit_fail_queue are cast down from 64 bits after being
// checked against it.
constexpr uint64_t max_nth = 1'000'000'000;

bool parse_kit_failure(const std::string& value, Options& options, std::string& error) {
  if (value == "open")
    options.kit_failure = KitFailure::open;
  else if (value == "rate")
    options.kit_failure = KitFailure::rate;
  else if (value == "record")
    options.kit_failure = KitFailure::record;
  else if (value.rfind("queue:", 0) == 0) {
    // The six characters of queue: are skipped, so queue:3 selects the queue failure with N = 3.
    auto n = sources::parse_count(value.substr(6), max_nth);
    if (!n || *n == 0) {
      error = "--kit-fail queue:N needs a whole number N of at least 1, not '" + value.substr(6) + "'";
      return false;
    }
    options.kit_failure = KitFailure::queue;
    options.kit_fail_queue = static_cast<int>(*n);
  } else {
    error = "--kit-fail must be open, rate, record or queue:N, not '" + value + "'";
    return false;
  }
  return true;
}

// Splits at the first colon, so the file name may hold more of them: 120:out/a:b.png means frame
// 120 and the file out/a:b.png.
bool parse_shot(const std::string& value, Options& options, std::string& error) {
  auto colon = value.find(':');
  auto n =
      colon == std::string::npos ? std::nullopt : sources::parse_count(value.substr(0, colon), max_frames);
  // The test of n comes first because it also covers a missing colon, where colon + 1 would wrap
  // to 0. The last test refuses an empty file name, as in 120: with nothing after it.
  if (!n || *n == 0 || colon + 1 >= value.size()) {
    error = "--shot needs N:FILE with a frame number N of at least 1, not '" + value + "'";
    return false;
  }
  options.shots.push_back({*n, value.substr(colon + 1)});
  return true;
}

// Reads a whole number from least to max and writes out only on success. The lower bound is 1
// unless the caller gives another, as --frame-delay does with 0.
bool positive(const std::string& name, const std::string& value, uint64_t max, uint64_t& out,
              std::string& error, uint64_t least = 1) {
  auto n = sources::parse_count(value, max);
  if (!n || *n < least) {
    error = name + " needs a whole number from " + std::to_string(least) + " to " + std::to_string(max) +
            ", not '" + value + "'";
    return false;
  }
  out = *n;
  return true;
}

// Ties an option name to the member it sets, so a new flag needs only a bool in Options and a row
// in the table. Two names may share a member, as --help and -h do.
struct FlagOption {
  const char* name;
  bool Options::*field;
};
constexpr FlagOption flag_options[] = {
    {"--help", &Options::help},
    {"-h", &Options::help},
    {"--window", &Options::window},
    {"--paced", &Options::paced},
    {"--trace-cols", &Options::trace_cols},
    {"--no-mouse", &Options::no_mouse},
    {"--no-mixer", &Options::no_mixer},
    {"--graphics-fail", &Options::graphics_fail},
    {"--auto-sensitivity", &Options::auto_sensitivity},
};

// The same scheme for options whose text is stored as it stands. Whether a source, file or folder
// is usable is not looked at here.
struct TextOption {
  const char* name;
  std::string Options::*field;
};
constexpr TextOption text_options[] = {
    {"--mic", &Options::mic},     {"--aux", &Options::aux}, {"--script", &Options::script},
    {"--trace", &Options::trace}, {"--dir", &Options::dir}, {"--pclog", &Options::pclog},
};

// Options whose value is checked as it is read.
bool parse_checked(const std::string& name, const std::string& value, Options& options, std::string& error) {
  // The first test that matches the name decides. A name that matches none falls through to true
  // with its value unused, so an option added to takes_checked_value needs a branch here as well.
  uint64_t n = 0;
  if (name == "--shot") return parse_shot(value, options, error);
  if (name == "--kit-fail") return parse_kit_failure(value, options, error);
  if (is_video_option(name)) return parse_video_option(name, value, options.video, error);
  if (common::is_bars_option(name, false)) return common::parse_bars_option(name, value, options.bars, error);
  if (is_run_option(name)) return parse_run_option(name, value, options.run, error);
  if (name == "--frames") {
    if (!positive(name, value, max_frames, n, error)) return false;
    options.frames = n;
  } else if (name == "--alloc-fail") {
    if (!positive(name, value, max_nth, n, error)) return false;
    options.alloc_fail = static_cast<int>(n);
  } else if (name == "--frame-delay") {
    if (!positive(name, value, max_frame_delay_ms, n, error, 0)) return false;
    options.frame_delay_ms = n;
  }
  return true;
}

// Tells parse_arguments that a name is known and needs a value before that value is read. The two
// --video-each names are listed although parse_checked has no branch for them, because
// parse_arguments stores them itself.
bool takes_checked_value(const std::string& name) {
  for (const char* known : {"--shot", "--kit-fail", "--frames", "--alloc-fail", "--frame-delay",
                            "--video-each", "--video-each-type"})
    if (name == known) return true;
  return is_video_option(name) || is_run_option(name) || common::is_bars_option(name, false);
}

}  // namespace

namespace {

bool parse_arguments(const std::vector<std::string>& args, Options& options, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Marks where this option began, since i moves on when the value is the next argument.
    const std::size_t first = i;
    // A copy, because the name may be cut at = below while messages and options.passed still need
    // the argument whole.
    std::string name = args[i];
    // An empty argument is not taken as a file; it goes on and ends as an unknown option.
    if (!name.empty() && name[0] != '-') {  // a FILE of --video-each
      options.inputs.push_back(name);
      continue;
    }
    std::optional<std::string> value;
    // Only names with two dashes are split, at the first =, so --mic=tone:440 becomes --mic and
    // tone:440, while -h=1 stays whole and is unknown.
    if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const FlagOption* flag = nullptr;
    for (const FlagOption& f : flag_options)
      if (name == f.name) flag = &f;
    if (flag != nullptr) {
      // An attached value is refused even when empty, so --paced= is an error too.
      if (value) {
        error = name + " takes no value";
        return false;
      }
      options.*(flag->field) = true;
      options.passed.push_back(args[i]);
      continue;
    }
    const TextOption* text = nullptr;
    for (const TextOption& t : text_options)
      if (name == t.name) text = &t;
    if (text == nullptr && !takes_checked_value(name)) {
      error = "unknown option '" + args[i] + "' (try --help)";
      return false;
    }
    // The next argument is taken whatever it looks like. That lets --trace - work, and it also
    // means --trace --paced makes --paced the file name.
    if (!value && i + 1 < args.size()) value = args[++i];
    // An empty value after = counts as missing: --mic= fails rather than taking the next argument.
    if (!value || value->empty()) {
      error = name + " needs a value";
      return false;
    }
    // Handled before the insertion below so that neither the option nor its value reaches
    // options.passed.
    if (name == "--video-each" || name == "--video-each-type") {
      (name == "--video-each" ? options.video_each : options.video_each_type) = *value;
      continue;
    }
    // Copies one argument for --frames=10 and two for --frames 10. This comes before the value is
    // checked, so after a failure passed may end with the bad option.
    options.passed.insert(options.passed.end(), args.begin() + std::ptrdiff_t(first),
                          args.begin() + std::ptrdiff_t(i) + 1);
    if (text != nullptr)
      options.*(text->field) = *value;
    else if (!parse_checked(name, *value, options, error))
      return false;
  }
  return true;
}

}  // namespace

bool parse_options(const std::vector<std::string>& args, Options& options, std::string& error) {
  if (!parse_arguments(args, options, error)) return false;
  // Waits until all arguments are read, since the files may stand before --video-each. Without
  // that option a loose name is an error, and the first one is reported.
  if (!options.inputs.empty() && options.video_each.empty()) {
    error = "unknown option '" + options.inputs.front() + "' (try --help)";
    return false;
  }
  return true;
}

// The text is separate from the option tables and limits above, so a new option or a changed
// default has to be written here too. The lines for the bars options come from common::bars_usage
// and sit just before --help.
std::string usage_text() {
  return R"(usage: tormeld-sim [options]
Runs TORMELD on a simulated PC whose clock moves only while the program waits.

  --mic SRC           microphone input (default demo)
  --aux SRC           aux line input, left and right alike (default silence)
      SRC: a sound file (WAV, FLAC, MP3, AAC/.m4a, Opus, Ogg, a video's
      sound track, ...), tone:HZ[:AMP],
      square:HZ[:AMP], sweep:HZ1:HZ2:SECONDS[:AMP], noise[:AMP[:SEED]],
      silence or demo; AMP is a fraction of full scale, default 0.5
  --frames N          quit after frame N (default: 430 frames, more to cover
                      the script)
  --script FILE       timed input: lines "WHEN ACTION [ARGS]"
  --shot N:FILE       write the screen as a PNG after frame N (repeatable)
  --trace FILE|-      one JSON line per processed frame
  --trace-cols        add the 639 display values to each trace line
  --dir DIR           the program's working directory (must exist)
  --window            show the run in a window, in real time
  --paced             hold virtual time to wall time without a window
  --kit-fail open|rate|record|queue:N
                      make the sound kit fail at that call
  --no-mouse          run without a mouse driver
  --no-mixer          run without the mixer driver
  --graphics-fail     make initgraph fail (grNotDetected)
  --alloc-fail N      make the Nth farmalloc of the run fail
  --pclog FILE|-      log what the program asks of the PC, one line each
  --frame-delay MS    add MS virtual milliseconds to each processed frame
  --auto-sensitivity  press Up and Down as the music needs: Down soon while
                      the loudest bar pins at the top, Up after 4 s low
  --mode 1..7|NAME    display mode for this run: normal, voice-analyzer,
                      bass-c-treble, center, inverse, raw-sinus, 3d-grid-plot
  --range 1..5        spectrum range for this run
  --sensitivity 1..21|auto
                      sensitivity step for this run (1 shows 100, 21 shows
                      0); auto: as --auto-sensitivity
  --window-function NAME
                      hamming, hanning, blackman, gaussian, welch, parzen or
                      rectangular, for this run
  --menu shown|hidden the menu bar on the first frame (default: as the
                      program starts; hidden in a video)
      These five leave the settings file TORMELD.INI as it is.
  --video FILE        write every frame and the sound into a video file:
                      .mp4 (H.264 + AAC), .webm (VP9 + Opus) or .mkv
                      (lossless RGB H.264 + FLAC) or .gif (16 colours
                      exact, no sound); the run lasts as long as
                      the --mic sound file unless --frames is given
  --video-scale N     whole-number scale of the screen, 1 to 8 (default 2)
  --video-fit WxH     the screen filling WxH's height or width, centred on
                      black: a whole scale where one fills it, else area
                      averaged (1280x720: 960x720)
  --video-fps R       frame rate: 24, 25, 30, 50, 60 or N/D (default
                      22050/512, one frame a block)
  --video-start T     the video from time T of the run (seconds or m:ss)
  --video-duration T  the video T long (seconds or m:ss); the sound is cut
                      at the same samples
  --video-chroma 420|444
                      .mp4/.webm chroma: 4:2:0 (default) or 4:4:4
  --video-quality Q   constant rate factor (.mp4 0-51, default 23;
                      .webm 0-63, default 32)
  --video-preset P    encoder speed: .mp4/.mkv ultrafast ... veryslow
                      (default superfast for .mp4, ultrafast for .mkv),
                      .webm 0 (best) to 8 (fastest)
  --video-threads N   encoder threads (default 0: the encoder's choice)
  --video-audio original|analysed|none
                      the sound track: the --mic file as it is (default),
                      the 22050 Hz mono input the program heard, or none
  --video-each DIR FILE...
                      render each sound FILE to DIR/NAME.mp4 by a run of its
                      own with the other options, several at once; a summary
                      line; status 1 when any failed
  --video-each-type mp4|webm|mkv|gif
                      the kind of file --video-each writes (default mp4)
)" + common::bars_usage(false) +
         R"(  --help              show this text

Exit status: the program's own; 2 for bad options, sources or scripts.
)";
}

}  // namespace sim

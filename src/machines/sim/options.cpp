#include "machines/sim/options.h"

#include "machines/sim/numbers.h"

namespace sim {

namespace {

constexpr uint64_t max_frames = 1'000'000'000;
constexpr uint64_t max_frame_delay_ms = 10'000;
constexpr uint64_t max_nth = 1'000'000'000;

bool parse_kit_failure(const std::string& value, Options& options, std::string& error) {
  if (value == "open")
    options.kit_failure = KitFailure::open;
  else if (value == "rate")
    options.kit_failure = KitFailure::rate;
  else if (value == "record")
    options.kit_failure = KitFailure::record;
  else if (value.rfind("queue:", 0) == 0) {
    auto n = parse_count(value.substr(6), max_nth);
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

bool parse_shot(const std::string& value, Options& options, std::string& error) {
  auto colon = value.find(':');
  auto n = colon == std::string::npos ? std::nullopt : parse_count(value.substr(0, colon), max_frames);
  if (!n || *n == 0 || colon + 1 >= value.size()) {
    error = "--shot needs N:FILE with a frame number N of at least 1, not '" + value + "'";
    return false;
  }
  options.shots.push_back({*n, value.substr(colon + 1)});
  return true;
}

bool positive(const std::string& name, const std::string& value, uint64_t max, uint64_t& out,
              std::string& error, uint64_t least = 1) {
  auto n = parse_count(value, max);
  if (!n || *n < least) {
    error = name + " needs a whole number from " + std::to_string(least) + " to " + std::to_string(max) +
            ", not '" + value + "'";
    return false;
  }
  out = *n;
  return true;
}

}  // namespace

bool parse_options(const std::vector<std::string>& args, Options& options, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inline_value;
    if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      inline_value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    auto flag = [&](bool& target) {
      if (inline_value) {
        error = name + " takes no value";
        return false;
      }
      target = true;
      return true;
    };
    auto value = [&](std::string& out) {
      if (!inline_value && i + 1 < args.size()) inline_value = args[++i];
      if (!inline_value || inline_value->empty()) {
        error = name + " needs a value";
        return false;
      }
      out = *inline_value;
      return true;
    };
    std::string text;
    uint64_t n = 0;
    bool ok = true;
    if (name == "--help" || name == "-h")
      ok = flag(options.help);
    else if (name == "--window")
      ok = flag(options.window);
    else if (name == "--paced")
      ok = flag(options.paced);
    else if (name == "--trace-cols")
      ok = flag(options.trace_cols);
    else if (name == "--no-mouse")
      ok = flag(options.no_mouse);
    else if (name == "--no-mixer")
      ok = flag(options.no_mixer);
    else if (name == "--graphics-fail")
      ok = flag(options.graphics_fail);
    else if (name == "--mic")
      ok = value(options.mic);
    else if (name == "--aux")
      ok = value(options.aux);
    else if (name == "--script")
      ok = value(options.script);
    else if (name == "--trace")
      ok = value(options.trace);
    else if (name == "--dir")
      ok = value(options.dir);
    else if (name == "--pclog")
      ok = value(options.pclog);
    else if (name == "--shot")
      ok = value(text) && parse_shot(text, options, error);
    else if (name == "--kit-fail")
      ok = value(text) && parse_kit_failure(text, options, error);
    else if (name == "--frames") {
      ok = value(text) && positive(name, text, max_frames, n, error);
      if (ok) options.frames = n;
    } else if (name == "--alloc-fail") {
      ok = value(text) && positive(name, text, max_nth, n, error);
      if (ok) options.alloc_fail = static_cast<int>(n);
    } else if (name == "--frame-delay") {
      ok = value(text) && positive(name, text, max_frame_delay_ms, n, error, 0);
      if (ok) options.frame_delay_ms = n;
    } else {
      error = "unknown option '" + args[i] + "' (try --help)";
      return false;
    }
    if (!ok) return false;
  }
  return true;
}

std::string usage_text() {
  return R"(usage: tormeld-sim [options]
Runs TORMELD on a simulated PC whose clock moves only while the program waits.

  --mic SRC           microphone input (default demo)
  --aux SRC           aux line input, left and right alike (default silence)
      SRC: a sound file (any format libsndfile reads), tone:HZ[:AMP],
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
  --help              show this text

Exit status: the program's own; 2 for bad options, sources or scripts.
)";
}

}  // namespace sim

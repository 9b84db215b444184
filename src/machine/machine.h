// The Machine: what the stand-in PC needs from the computer underneath.
// The machines (src/machines: desktop, simulated, terminal, browser) implement
// it; the tests add a scripted one and the contract suite a double of its own.
//
// The contract every machine keeps (tests/contract checks each rule):
//  1. now_us() never goes back.
//  2. wait_until(d) returns no earlier than d unless it was woken, an event
//     waits for poll_event() or quit was requested. It never busy-waits.
//  3. wake() is async-signal-safe and callable from any thread: the quit
//     signal handler and the audio callbacks call it. A wake that arrives
//     before a wait starts ends that wait, so none is lost.
//  4. A machine that works out when the block being filled ends (a virtual
//     clock) rounds that moment up: when the wait ends, the block is complete.
//     Rounding down leaves it one sample short and the program waits again
//     for ever at the same moment.
//  5. A wait that nothing can ever end (no deadline, no capture, no input
//     possible) requests quit and returns instead of hanging.
//  6. Quit is requested at most once by the machine (check quit_requested()
//     first: a second request ends the process). After a quit request every
//     wait still returns.
//  7. keys_possible() is false only when no key can ever arrive again from
//     this machine (no window taking input, no terminal, the script holds no
//     more keys). A key read then answers Escape at once instead of
//     waiting for ever. Once false it stays false.
//  8. Capture delivers capture_rate samples a second: in step with now_us()
//     on a virtual clock, from the audio device on a real one.
//  9. A machine that paces its own samples (a virtual clock, or real time
//     from a generator or file) delivers no more at once than
//     samples_to_block_end() asks for (when non-zero), so blocks complete at
//     their own moment. One fed by a device may ignore it: the device decides
//     the chunk sizes and the kit's ring absorbs the rest.
// 10. After close_capture() returns, no delivery is running or follows;
//     closing twice, or without an open capture, is harmless.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace machine {

constexpr int screen_width = 640;
constexpr int screen_height = 480;
constexpr uint64_t forever = UINT64_MAX;
// Samples a second of every capture, microphone and aux alike.
constexpr int capture_rate = 22050;
// What a machine that shows the text page to a user says while a key is awaited.
constexpr std::string_view key_wait_prompt = "Press a key or click to continue.";

// One input event. Key codes follow DOS: a character code 1..255, or 256 + scan
// code for extended keys (F1 315, Up 328, Left 331, Right 333, Down 336,
// Ctrl+Left 371, Ctrl+Right 372). Pointer positions are 640 x 480 screen pixels,
// not yet clamped to the driver's limits.
struct Event {
  enum class Kind { key, pointer_move, button_down, button_up };
  Kind kind = Kind::key;
  int key = 0;
  int x = 0;
  int y = 0;
  int button = 0;  // 0 left, 1 right, 2 middle
};

// What to show: colour indices and the 16 colours they show right now.
struct FrameView {
  const uint8_t* pixels = nullptr;  // screen_width * screen_height indices 0..15
  uint8_t colours[16][3] = {};      // 6-bit red, green, blue of each index
  bool pointer_visible = false;
  int pointer_x = 0;
  int pointer_y = 0;
  // Rows changed_top .. changed_bottom - 1 hold every pixel whose colour differs
  // from the previous present to this machine; all rows on the first present,
  // after a colour change and outside presents. The pointer is not counted:
  // the machine draws it, so it knows where it was. Redrawing more is always right.
  int changed_top = 0;
  int changed_bottom = screen_height;
  // The caller's own copy of what it presents to this machine, or nullptr, so
  // that a machine that compares frames need not keep one: when present()
  // returns, and until the next present, it holds this frame's pixels; during
  // present(), where kept_is_previous, the previous present's. Two pixels a
  // byte (machine/packed_pixels.h).
  const uint8_t* kept_packed = nullptr;
  bool kept_is_previous = false;
};

// One processed frame as the program reports it (the sim's trace and shots);
// pc fills begin_us and bg, the program the rest.
struct FrameReport {
  uint64_t begin_us = 0;  // when the frame's processing began
  int mode = 0;           // 1..7, 0 for no mode flag
  int menu = 0;
  int help = 0;
  int16_t bands[14] = {};
  int16_t bars[14] = {};
  uint8_t bg[3] = {};  // palette register 0 after the flash step
  int clip = 0;
  int windfunc = 0;
  int ys = 0;
  int bar_range = 0;
  const int16_t* cols = nullptr;  // 639 display values
  // For outputs of the analysis; valid only during frame_done.
  int16_t peaks[14] = {};               // rows of the 14 peak markers
  const int16_t* block = nullptr;       // the 512 samples of the frame
  const int16_t* spectrum = nullptr;    // the FFT output: bin k's real part at
  const uint16_t* bin_index = nullptr;  // spectrum[bin_index[k]], its imaginary after it
  const int16_t* col_bins = nullptr;    // the bin of each display value, -1: as its left
  const char* const* labels = nullptr;  // the 14 bar labels drawn, nullptr for none
};

// Captured audio, delivered at "interrupt time" (the machine's audio thread, or
// the main thread of a simulated machine while the program waits).
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // n microphone samples and n aux frames (2n values, left then right).
  virtual void deliver(const int16_t* mic, const int16_t* aux, std::size_t n) = 0;
  // Samples still needed to complete the block being filled; 0 when none is queued.
  virtual std::size_t samples_to_block_end() const = 0;
};

class Machine {
 public:
  virtual ~Machine() = default;

  // Monotonic microseconds since the machine started (virtual on the sim). Rule 1.
  virtual uint64_t now_us() = 0;
  // Sleep until the deadline (forever: no deadline), or less when input, a
  // completed block (wake) or a quit request arrives. Rules 2, 4, 5, 6.
  virtual void wait_until(uint64_t deadline_us) = 0;
  // Ends the current or the next wait_until early. Rule 3.
  virtual void wake() = 0;
  // The next input event, if any; never blocks.
  virtual bool poll_event(Event& event) = 0;
  // Whether a key can still arrive. Rule 7.
  virtual bool keys_possible() = 0;

  // Show a picture; the frame's pixels are only valid during the call.
  // Called at most once per refresh_interval_us().
  virtual void present(const FrameView& frame) = 0;
  // 0 when nothing is shown in real time (headless): presenting is then skipped.
  virtual uint64_t refresh_interval_us() = 0;
  // The machine's own line under the text page while the program waits for a
  // key after printing (key_wait_prompt where a user sees the page; empty for
  // none). It is in the presented picture only: not on the page, not printed.
  virtual std::string_view wait_prompt() { return {}; }

  // Start delivering capture_rate Hz 16-bit audio to the sink; false with a
  // reason on failure. Rules 8, 9, 10.
  virtual bool open_capture(AudioSink* sink, std::string& error) = 0;
  virtual void close_capture() = 0;

  // The program has begun / finished processing one frame.
  virtual void frame_begun() {}
  virtual void frame_done(const FrameReport& report, const FrameView& frame) {
    (void)report;
    (void)frame;
  }
};

void install(Machine* machine);
Machine& current();
bool installed();
// Counts install() calls: tells a machine from the next one, even at one address.
uint64_t installation();

// Quit requests: window close, SIGINT, SIGTERM, SIGHUP, or a machine's own end
// of run. install_signal_handlers also ignores SIGPIPE and SIGXFSZ.
// From the first request on, key reads answer Escape and held buttons read
// released. A second request while the first is being served ends the process.
void request_quit();
bool quit_requested();
void clear_quit_request();  // for tests
void install_signal_handlers();
// Hooks run (async-signal-safe, last added first) just before a second quit
// request ends the process, or from a crash handler: each gives something
// back, e.g. a terminal its settings. At most max_emergency_exit_hooks at once;
// add answers false when full. Adding a hook twice runs it twice.
constexpr int max_emergency_exit_hooks = 8;
bool add_emergency_exit_hook(void (*hook)());
void remove_emergency_exit_hook(void (*hook)());
void run_emergency_exit_hooks();

}  // namespace machine

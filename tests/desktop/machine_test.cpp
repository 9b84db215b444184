// The window's event translation and the desktop machine's capture, on SDL's
// offscreen video and disk audio drivers (no display, no sound card).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "machines/common/placement.h"
#include "machines/desktop/desktop_machine.h"
#include "machines/desktop/window.h"
#include "support/sim_run.h"

namespace {

using machine::Event;
using Kind = machine::Event::Kind;

// SDL reads this variable when its video subsystem starts, so both fixtures call it before they
// open a window. The final 1 replaces a value already in the environment.
void use_offscreen_video() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

// Each test gets a freshly opened window and feeds hand-built SDL events straight to translate(),
// so nothing depends on SDL's event queue. The helpers zero the event first and stamp it with this
// window's id, which marks it as addressed to the window under test.
class WindowEvents : public testing::Test {
 protected:
  void SetUp() override {
    use_offscreen_video();
    std::string error;
    window = desktop::Window::open(error);
    // A host where the window can't open skips the test instead of failing it. TearDown still runs
    // after a skip, and resetting the null pointer is harmless.
    if (window == nullptr) GTEST_SKIP() << "no offscreen window: " << error;
  }
  void TearDown() override { window.reset(); }

  // The defaults describe a fresh press with no modifiers; a non-zero repeat marks the event as
  // auto-repeat from a held key.
  SDL_Event key(SDL_Keycode sym, uint16_t mod = 0, uint8_t repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = window->id();
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
  }
  SDL_Event text(const char* t) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = window->id();
    // The event holds a small fixed array, so a long string is cut to fit and still ends in a null
    // byte. The "%s" keeps a percent sign in the text literal.
    std::snprintf(e.text.text, sizeof e.text.text, "%s", t);
    return e;
  }
  SDL_Event button(uint32_t type, uint8_t which, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = window->id();
    e.button.button = which;
    e.button.x = x;
    e.button.y = y;
    return e;
  }
  SDL_Event motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window->id();
    e.motion.x = x;
    e.motion.y = y;
    return e;
  }
  // Where window pixel (x, y) lands on the screen at the window's present size.
  void screen_point(int x, int y, int& sx, int& sy) {
    // The size is read from SDL at call time, so expected coordinates follow whatever size the
    // window really has instead of a constant in the test.
    int w = 0, h = 0;
    SDL_Window* sdl = SDL_GetWindowFromID(window->id());
    SDL_GetWindowSize(sdl, &w, &h);
    common::window_to_screen(common::place_screen(w, h), x, y, sx, sy);
  }

  std::unique_ptr<desktop::Window> window;
};

// Extended keys are expected as 256 plus the DOS scan code: F1 is 256 + 59 = 315, Up is 256 + 72 =
// 328 and Ctrl+Left is 256 + 115 = 371. Escape, Return and typed text keep their plain character
// codes. The Up case carries the repeat flag, so a held key must keep producing events.
TEST_F(WindowEvents, KeysBecomeDosCodesRepeatsIncluded) {
  struct {
    SDL_Event event;
    int code;
  } cases[] = {
      {key(SDLK_F1), 315},    {key(SDLK_UP, 0, 1), 328}, {key(SDLK_LEFT, KMOD_LCTRL), 371},
      {key(SDLK_ESCAPE), 27}, {key(SDLK_RETURN), 13},    {text("q"), 'q'},
      {text(" "), 32},        {text("+"), '+'},
  };
  for (const auto& c : cases) {
    Event out;
    ASSERT_TRUE(window->translate(c.event, out)) << c.code;
    EXPECT_EQ(out.kind, Kind::key);
    EXPECT_EQ(out.key, c.code);
  }
}

// One SDL text event can carry several characters but translate() fills one Event. The first comes
// back directly and the rest wait for take_pending(), which returns false once they are used up.
TEST_F(WindowEvents, TextOfSeveralCharactersArrivesKeyByKey) {
  Event out;
  ASSERT_TRUE(window->translate(text("ab"), out));
  EXPECT_EQ(out.key, 'a');
  ASSERT_TRUE(window->take_pending(out));
  EXPECT_EQ(out.key, 'b');
  EXPECT_FALSE(window->take_pending(out));
}

// F11 and Alt with either Enter key must yield no event for the program. The plain letter key is
// refused too: letters arrive as text events, and accepting both would count one press twice.
TEST_F(WindowEvents, FullscreenKeysStayWithTheWindow) {
  Event out;
  for (SDL_Event e : {key(SDLK_F11), key(SDLK_RETURN, KMOD_LALT), key(SDLK_KP_ENTER, KMOD_RALT), key(SDLK_a)})
    EXPECT_FALSE(window->translate(e, out)) << e.key.keysym.sym;
}

TEST_F(WindowEvents, PointerAndButtonsInScreenCoordinates) {
  int sx = 0, sy = 0;
  Event out;
  ASSERT_TRUE(window->translate(motion(123, 321), out));
  screen_point(123, 321, sx, sy);
  EXPECT_EQ(out.kind, Kind::pointer_move);
  EXPECT_EQ(out.x, sx);
  EXPECT_EQ(out.y, sy);

  // SDL numbers the buttons left 1, middle 2, right 3, while the events here use left 0, right 1,
  // middle 2. A direct subtraction would therefore swap right and middle.
  struct {
    SDL_Event event;
    Kind kind;
    int button;
  } cases[] = {
      {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20), Kind::button_down, 0},
      {button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 20), Kind::button_up, 0},
      {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 600, 5), Kind::button_down, 1},
      {button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 0, 0), Kind::button_up, 2},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(window->translate(c.event, out));
    screen_point(c.event.button.x, c.event.button.y, sx, sy);
    EXPECT_EQ(out.kind, c.kind);
    EXPECT_EQ(out.button, c.button);
    EXPECT_EQ(out.x, sx);
    EXPECT_EQ(out.y, sy);
  }
  // Extra side buttons have no number in that scheme, so the press is dropped.
  EXPECT_FALSE(window->translate(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 1), out));
}

// Closing sets the process-wide quit request and produces no Event, hence the false from
// translate().
TEST_F(WindowEvents, ClosingTheWindowIsAQuitRequest) {
  // The request is shared by the whole process, so it is cleared first to prove that this event
  // raised it, and again at the end so that later tests don't see it.
  machine::clear_quit_request();
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = window->id();
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  Event out;
  EXPECT_FALSE(window->translate(e, out));
  EXPECT_TRUE(machine::quit_requested());
  machine::clear_quit_request();
}

// Collects what the machine delivers.
class Collector : public machine::AudioSink {
 public:
  // Each call brings n mic samples and 2 * n aux values. The lock lets the test poll count() while
  // samples may be arriving from another thread.
  void deliver(const int16_t* m, const int16_t* a, std::size_t n) override {
    std::lock_guard lock(mutex);
    mic.insert(mic.end(), m, m + n);
    aux.insert(aux.end(), a, a + 2 * n);
  }
  std::size_t samples_to_block_end() const override { return 512; }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return mic.size();
  }
  std::mutex mutex;
  std::vector<int16_t> mic, aux;
};

// The machine is created in SetUp without touching audio settings; tests choose the audio driver
// through the environment before they call open_capture().
class DesktopCapture : public testing::Test {
 protected:
  void SetUp() override {
    use_offscreen_video();
    std::string error;
    machine = desktop::DesktopMachine::create(error);
    if (machine == nullptr) GTEST_SKIP() << "no offscreen window: " << error;
  }
  void TearDown() override {
    // The machine goes first, while the variables it was used with are still set. Removing them
    // afterwards keeps one test's driver choice out of the next.
    machine.reset();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILEIN");
  }
  std::unique_ptr<desktop::DesktopMachine> machine;
};

TEST_F(DesktopCapture, MicSamplesArriveInOrderWithSilentAux) {
  testing_support::ScratchDir dir;
  std::vector<int16_t> ramp(22050);
  // Steps of 7 give neighbouring samples different values, so a lost, repeated or swapped sample
  // shows up. The compared part runs from -30000 at index 0 to 4095 * 7 - 30000 = -1335; beyond
  // it, the cast wraps the values from index 8967 on.
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 7 - 30000);
  std::string bytes(reinterpret_cast<const char*>(ramp.data()), ramp.size() * 2);
  dir.write("in.raw", bytes);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILEIN", (dir / "in.raw").c_str(), 1);

  Collector sink;
  std::string error;
  ASSERT_TRUE(machine->open_capture(&sink, error)) << error;
  // Waits on the machine until enough has arrived (or a generous guard passes).
  uint64_t guard = machine->now_us() + 20000000;
  while (sink.count() < 4096 && machine->now_us() < guard) machine->wait_until(machine->now_us() + 100000);
  // Capture ends before the vectors are read without the lock below, and before the sink, a local
  // that the machine holds by pointer, goes out of scope.
  machine->close_capture();
  std::size_t after_close = sink.count();

  ASSERT_GE(sink.mic.size(), 4096u);
  EXPECT_EQ(std::vector<int16_t>(sink.mic.begin(), sink.mic.begin() + 4096),
            std::vector<int16_t>(ramp.begin(), ramp.begin() + 4096));
  // No aux input is supplied, so the aux values must be zeros, however many arrived.
  EXPECT_EQ(sink.aux, std::vector<int16_t>(sink.aux.size(), 0));
  machine->wait_until(machine->now_us() + 200000);
  EXPECT_EQ(sink.count(), after_close) << "nothing is delivered after close_capture";
}

// A driver name SDL doesn't know makes opening fail. The caller must get false, a non-empty reason
// and no samples.
TEST_F(DesktopCapture, NoCaptureDeviceFailsWithAReason) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Collector sink;
  std::string error;
  EXPECT_FALSE(machine->open_capture(&sink, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(sink.count(), 0u);
}

TEST_F(DesktopCapture, OffscreenWindowPresentsButTakesNoKeys) {
  // One byte per pixel for the whole screen. The frame keeps just a raw pointer, so this buffer
  // has to outlive present().
  std::vector<uint8_t> pixels(machine::screen_width * machine::screen_height, 3);
  machine::FrameView frame;
  frame.pixels = pixels.data();
  frame.pointer_visible = true;
  machine->present(frame);
  EXPECT_GT(machine->refresh_interval_us(), 0u);
  // With a terminal on standard input the answer may differ, so the check applies just when the
  // tests run without one.
  if (!isatty(0)) {
    EXPECT_FALSE(machine->keys_possible());
  }
  machine::Event event;
  EXPECT_FALSE(machine->poll_event(event));
}

// The window's own additions: the key-wait prompt, and with automatic
// sensitivity a Down key after bars pinned at the top, through poll_event.
TEST_F(DesktopCapture, AutomaticSensitivityPressesKeysThroughTheEventPath) {
  EXPECT_EQ(machine->wait_prompt(), machine::key_wait_prompt);
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    desktop::DesktopMachine::Setup setup;
    setup.auto_sensitivity = on;
    std::string error;
    bool invisible = false;
    // The old machine is destroyed before its replacement is created, so two never exist at once.
    machine.reset();
    machine = desktop::DesktopMachine::create(setup, error, invisible);
    ASSERT_NE(machine, nullptr) << error;
    machine::FrameReport report;
    report.menu = 1;
    report.ys = 1;
    for (int16_t& band : report.bands) band = 100;  // every bar at the top
    machine::FrameView view;
    // Three frames, starting at 0, 23220 and 46440 microseconds, all report full bars. One poll
    // must then give Down (256 + 80 = 336) with the setting on and nothing with it off.
    for (int i = 0; i < 3; ++i) {
      report.begin_us = uint64_t(i) * 23220;
      machine->frame_done(report, view);
    }
    machine::Event event;
    const bool got = machine->poll_event(event);
    EXPECT_EQ(got, on);
    if (got) {
      EXPECT_EQ(event.kind, machine::Event::Kind::key);
      EXPECT_EQ(event.key, 256 + 80) << "Down";
    }
  }
}

}  // namespace

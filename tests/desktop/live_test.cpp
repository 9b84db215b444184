// The real tormeld in a real window (Xvfb), hearing a real audio server
// (a private PulseAudio playing 1000 Hz into a null sink), driven by xdotool.
// The plumbing is live_run.sh; these tests read what it left behind.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "machines/common/render_frame.h"
#include "pc/picture.h"
#include "support/sim_run.h"
#include "support/text_reader.h"

namespace {

using testing_support::ScratchDir;

constexpr int W = 640;
constexpr int H = 480;
constexpr int skipped = 77;

// One screenshot as raw RGB (640 x 480 unless the window was scaled).
struct Shot {
  std::vector<uint8_t> rgb;
  int width = W;
  int height = H;
  bool valid() const { return rgb.size() == static_cast<std::size_t>(width) * height * 3; }
  uint32_t at(int x, int y) const {
    std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
  }
};

// The 640 x 480 screen inside a shot, placed at (x0, y0) and scaled by a whole number.
Shot screen_in(const Shot& shot, int x0, int y0, int scale) {
  Shot screen;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint32_t c = shot.at(x0 + x * scale, y0 + y * scale);
      screen.rgb.insert(screen.rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    }
  return screen;
}

// Whether every screen pixel fills a scale x scale square of the shot.
bool whole_pixels(const Shot& shot, int x0, int y0, int scale) {
  for (int y = 0; y < H; y += 7)
    for (int x = 0; x < W; x += 3)
      for (int d = 1; d < scale; ++d)
        if (shot.at(x0 + x * scale + d, y0 + y * scale + d) != shot.at(x0 + x * scale, y0 + y * scale))
          return false;
  return true;
}

// Bar b (1..14) spans columns 5 + 45 (b - 1) and the 40 after it.
int bar_centre(int bar) { return 5 + 45 * (bar - 1) + 20; }

// Rows of the graph area (90..449) at the bar's centre that are not background.
int bar_rows(const Shot& shot, int bar) {
  const uint32_t background = shot.at(2, 300);
  int rows = 0;
  for (int y = 90; y < 450; ++y) rows += shot.at(bar_centre(bar), y) != background;
  return rows;
}

// Share of the menu bar's rows (0..79) that differ between two shots.
double menu_rows_changed(const Shot& a, const Shot& b) {
  int changed = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < W; ++x) changed += a.at(x, y) != b.at(x, y);
  return static_cast<double>(changed) / (80.0 * W);
}

bool same_graph(const Shot& a, const Shot& b) {
  for (int y = 80; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (a.at(x, y) != b.at(x, y)) return false;
  return true;
}

// The text rows a 640 x 480 shot shows (any pixel that is not black is ink).
std::vector<std::string> text_of(const Shot& shot) {
  if (!shot.valid() || shot.width != W || shot.height != H) return {};
  return testing_support::read_text_page([&](int x, int y) { return shot.at(x, y) != 0; });
}

// The line the window adds under the text page (its top at row 448).
std::string prompt_of(const Shot& shot) {
  if (!shot.valid() || shot.width != W || shot.height != H) return {};
  constexpr int shift = 448 - 40;  // read as the page's first row
  return testing_support::read_text_page(
      [&](int x, int y) { return y + shift < H && shot.at(x, y + shift) != 0; })[0];
}

// Share of the screen's pixels that show the closing picture at full brightness.
double closing_picture_share(const Shot& shot) {
  std::optional<pc::Picture> picture = pc::read_picture_file(std::string(TORMELD_BUILD_DIR) + "/kvimo2.dat");
  if (!picture || !shot.valid() || picture->width != W || picture->height != H) return 0;
  int same = 0, looked = 0;
  for (int y = 0; y < H; y += 3)
    for (int x = 0; x < W; x += 3, ++looked) {
      const pc::Rgb6& c = picture->colours[picture->at(x, y)];
      const uint32_t rgb = uint32_t{common::widen_channel(c.r)} << 16 |
                           uint32_t{common::widen_channel(c.g)} << 8 | common::widen_channel(c.b);
      same += shot.at(x, y) == rgb;
    }
  return static_cast<double>(same) / looked;
}

// The menu bar's mode lamps (screen pixels at their centres).
constexpr std::pair<int, int> normal_lamp{119, 25}, inverse_lamp{119, 40}, raw_sinus_lamp{249, 25};

bool lamp_changed(const Shot& before, const Shot& after, std::pair<int, int> lamp) {
  return before.valid() && after.valid() &&
         before.at(lamp.first, lamp.second) != after.at(lamp.first, lamp.second);
}

class LiveRun {
 public:
  explicit LiveRun(const std::string& scenario) : scenario_(scenario) {
    std::string command = std::string("timeout -s KILL 170 ") + TORMELD_SOURCE_DIR +
                          "/tests/desktop/live_run.sh " + scenario + " " + dir_.path().string() + " " +
                          TORMELD_BUILD_DIR + "/tormeld 2>" + (dir_ / "live_run.err").string();
    int raw = std::system(command.c_str());
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::istringstream lines(read("report"));
    for (std::string line; std::getline(lines, line);) {
      auto eq = line.find('=');
      if (eq != std::string::npos) report_[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }

  // A failed test leaves its shots and logs behind for a look.
  ~LiveRun() {
    if (!testing::Test::HasFailure()) return;
    std::filesystem::path keep = std::filesystem::temp_directory_path() /
                                 ("tormeld-live-" + scenario_ + "-" + std::to_string(getpid()));
    // Regular files only: a copy would stop at the first fifo or socket.
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(dir_.path(), ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (!it->is_regular_file(ignored)) continue;
      const std::filesystem::path to = keep / std::filesystem::relative(it->path(), dir_.path(), ignored);
      std::filesystem::create_directories(to.parent_path(), ignored);
      std::filesystem::copy_file(it->path(), to, ignored);
    }
    std::fprintf(stderr, "live run kept in %s\n", keep.c_str());
  }

  bool skipped() const { return status_ == ::skipped; }
  int status() const { return status_; }
  std::string plumbing_error() const { return read("live_run.err"); }
  std::string value(const std::string& key) const {
    auto it = report_.find(key);
    return it == report_.end() ? "" : it->second;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& name) const { return dir_.exists(name); }
  Shot shot(const std::string& name) const {
    std::string bytes = read(name + ".rgb");
    Shot shot{std::vector<uint8_t>(bytes.begin(), bytes.end())};
    std::string size = value(name + "_size");
    if (auto x = size.find('x'); x != std::string::npos) {
      shot.width = std::stoi(size.substr(0, x));
      shot.height = std::stoi(size.substr(x + 1));
    }
    return shot;
  }

 private:
  std::string scenario_;
  ScratchDir dir_;
  int status_ = -1;
  std::map<std::string, std::string> report_;
};

// An audio server of the user's, as far as a client can tell: a listening
// socket that the environment names every way PulseAudio and PipeWire clients
// look for one (PULSE_SERVER, a client.conf's default-server, the runtime
// folder's pulse/native and pipewire-0). Restores the environment on exit.
class UserAudioServer {
 public:
  UserAudioServer() {
    const std::filesystem::path runtime = dir_ / "runtime", config = dir_ / "config";
    std::filesystem::create_directories(runtime / "pulse");
    std::filesystem::create_directories(config / "pulse");
    listen_at(runtime / "pulse/native");
    listen_at(runtime / "pipewire-0");
    const std::string server = "unix:" + (runtime / "pulse/native").string();
    dir_.write("config/pulse/client.conf", "default-server = " + server + "\nautospawn = yes\n");
    set("PULSE_SERVER", server);
    set("PULSE_CLIENTCONFIG", (config / "pulse/client.conf").string());
    set("XDG_RUNTIME_DIR", runtime.string());
    set("XDG_CONFIG_HOME", config.string());
    set("PIPEWIRE_RUNTIME_DIR", runtime.string());
  }
  ~UserAudioServer() {
    for (int fd : sockets_) close(fd);
    for (const auto& [name, value] : saved_)
      value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
  }
  UserAudioServer(const UserAudioServer&) = delete;
  UserAudioServer& operator=(const UserAudioServer&) = delete;

  // Whether any client has connected (or tried to) since.
  bool reached() const {
    for (int fd : sockets_) {
      int client = accept4(fd, nullptr, nullptr, SOCK_NONBLOCK);
      if (client >= 0) {
        close(client);
        return true;
      }
    }
    return false;
  }

 private:
  void listen_at(const std::filesystem::path& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockets_.push_back(fd);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    ASSERT_EQ(listen(fd, 16), 0);
  }
  void set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }

  ScratchDir dir_;
  std::vector<int> sockets_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Runs a scenario; skips the test where the servers cannot run here.
#define RUN_LIVE(run, scenario)                            \
  LiveRun run(scenario);                                   \
  if (run.skipped()) GTEST_SKIP() << run.plumbing_error(); \
  ASSERT_EQ(run.status(), 0) << "live_run.sh failed: " << run.plumbing_error()

void expect_clean_exit(const LiveRun& run) {
  ASSERT_EQ(run.value("exited"), "1") << "tormeld did not end";
  EXPECT_EQ(run.value("status"), "0") << run.read("tormeld.err");
  EXPECT_EQ(run.value("settings_lines"), "14");
}

void expect_tone_bars(const Shot& shot, const std::string& name) {
  ASSERT_TRUE(shot.valid()) << name;
  // 1000 Hz lies in bar 8 (columns 58..66 of the frequency scale).
  EXPECT_GT(bar_rows(shot, 8), 100) << name << ": the 1000 Hz bar should stand high";
  for (int far : {1, 2, 3, 4, 11, 12, 13, 14})
    EXPECT_LT(bar_rows(shot, far), 40) << name << ": bar " << far << " is far from 1000 Hz";
}

TEST(LiveDesktop, ToneBarRightClickAndEscape) {
  RUN_LIVE(run, "escape");
  ASSERT_EQ(run.value("geometry"), "640x480") << "on a 1024 x 768 screen the window opens at 1x";
  Shot bars = run.shot("bars");
  Shot hidden = run.shot("menu_hidden");
  expect_tone_bars(bars, "with the menu bar");
  ASSERT_TRUE(hidden.valid());
  EXPECT_GT(menu_rows_changed(bars, hidden), 0.3) << "a right click should hide the menu bar";
  expect_tone_bars(hidden, "without the menu bar");
  // The server's own client captures; SDL's audio is not started at all.
  const std::string threads = run.value("threads");
  EXPECT_NE(threads.find("pulse-capture"), std::string::npos) << threads;
  EXPECT_EQ(threads.find("SDLAudio"), std::string::npos) << threads;
  EXPECT_EQ(threads.find("PulseHotplug"), std::string::npos) << threads;
  // The pointer is drawn where the click went: the arrow's tip and its white fill.
  EXPECT_EQ(hidden.at(320, 300), 0x000000u);
  EXPECT_EQ(hidden.at(321, 302), 0xFFFFFFu);
  expect_clean_exit(run);
  EXPECT_EQ(run.read("tormeld.out").find("Error"), std::string::npos) << run.read("tormeld.out");
}

// The tone plays into the default output while the default capture device is
// silent: it can only arrive through the output's monitor (the aux input).
TEST(LiveDesktop, AuxInputHearsTheDefaultOutput) {
  RUN_LIVE(run, "aux");
  expect_tone_bars(run.shot("bars"), "through the aux input");
  expect_clean_exit(run);
}

// Two outputs described alike ("Twin"), the second the default and the only
// one playing the tone: Aux records that one's monitor, and the list says so.
// A device whose description holds a terminal escape is listed escaped.
TEST(LiveDesktop, AuxFollowsTheDefaultOutputAmongTwins) {
  RUN_LIVE(run, "twins");
  EXPECT_EQ(run.value("list_status"), "0") << run.read("devices.err");
  const std::string devices = run.read("devices.txt");
  for (const char* line : {"\n  Monitor of Twin\n", "\n  Monitor of Twin (2)\n",
                           "Default Mic: Monitor of Quiet\n", "Default Aux: Monitor of Twin (2)\n"})
    EXPECT_NE(devices.find(line), std::string::npos) << line << " in:\n" << devices;
  EXPECT_NE(devices.find("\n  Monitor of \\x1b]0;owned\\x07\n"), std::string::npos) << devices;
  EXPECT_EQ(devices.find('\x1b'), std::string::npos) << "a raw escape reached the terminal";
  expect_tone_bars(run.shot("bars"), "through the default output's monitor");
  expect_clean_exit(run);
}

// On a 1600 x 1200 screen the window opens at 2x; resized to 1400 x 1000 the
// screen stays at 2x, centred with black borders, and clicks map back to it.
TEST(LiveDesktop, ScaledWindowKeepsWholePixelsAndMapsClicks) {
  RUN_LIVE(run, "resize");
  EXPECT_EQ(run.value("geometry"), "1280x960");
  Shot doubled = run.shot("doubled");
  ASSERT_TRUE(doubled.valid() && doubled.width == 1280 && doubled.height == 960) << run.value("doubled_size");
  EXPECT_TRUE(whole_pixels(doubled, 0, 0, 2));
  expect_tone_bars(screen_in(doubled, 0, 0, 2), "at 2x");

  Shot resized = run.shot("resized"), hidden = run.shot("resized_hidden");
  ASSERT_TRUE(resized.valid() && resized.width == 1400 && resized.height == 1000)
      << run.value("resized_size");
  ASSERT_TRUE(hidden.valid() && hidden.width == 1400 && hidden.height == 1000);
  for (auto [x, y] : {std::pair{10, 500}, std::pair{1395, 500}, std::pair{700, 5}, std::pair{700, 995}})
    EXPECT_EQ(resized.at(x, y), 0x000000u) << "border at " << x << "," << y;
  EXPECT_TRUE(whole_pixels(resized, 60, 20, 2));
  Shot before = screen_in(resized, 60, 20, 2), after = screen_in(hidden, 60, 20, 2);
  expect_tone_bars(before, "resized");
  EXPECT_GT(menu_rows_changed(before, after), 0.3) << "the right click at the scaled spot hides the menu bar";
  // The arrow is drawn at screen (320, 300), scaled like the picture.
  EXPECT_EQ(hidden.at(700, 620), 0x000000u);
  EXPECT_EQ(hidden.at(702, 624), 0xFFFFFFu);
  EXPECT_EQ(run.value("shrunk_to"), "") << "a window below 640 x 480 grows back";
  expect_clean_exit(run);
}

// Another window laid over tormeld's and taken away: the window redraws what
// it covered (the X server keeps no copy of covered pixels here), though the
// paused program draws nothing more.
TEST(LiveDesktop, AWindowTakenAwayLeavesThePictureWhole) {
  RUN_LIVE(run, "cover");
  Shot paused = run.shot("paused"), covered = run.shot("covered"), uncovered = run.shot("uncovered");
  ASSERT_TRUE(paused.valid() && covered.valid() && uncovered.valid());
  expect_tone_bars(paused, "paused");
  EXPECT_NE(covered.rgb, paused.rgb) << "the covering window did not show over tormeld's";
  int differing = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) differing += uncovered.at(x, y) != paused.at(x, y);
  EXPECT_EQ(differing, 0);
  expect_clean_exit(run);
}

// Started from a terminal, tormeld takes keys typed there too: a lone Escape
// byte (no Enter after it, so the terminal must be in raw mode) ends it.
TEST(LiveDesktop, EscapeTypedOnTheTerminalEndsTheProgram) {
  RUN_LIVE(run, "terminal");
  expect_clean_exit(run);
}

TEST(LiveDesktop, SigtermRunsTheOrdinaryShutdown) {
  RUN_LIVE(run, "sigterm");
  expect_tone_bars(run.shot("bars"), "before SIGTERM");
  expect_clean_exit(run);
}

// With no server the message is printed and, once the closing picture has
// gone, stays in the window until a click answers it. A server of the user's
// is neither reached nor stands in, and none is started in its place.
TEST(LiveDesktop, NoAudioServerShowsItsMessageUntilAnswered) {
  UserAudioServer user_server;
  LiveRun run("no-server");
  EXPECT_FALSE(user_server.reached()) << "a client reached the user's audio server";
  if (run.skipped()) GTEST_SKIP() << run.plumbing_error();
  ASSERT_EQ(run.status(), 0) << "live_run.sh failed: " << run.plumbing_error();
  EXPECT_NE(run.read("tormeld.out").find("Error trying to open PCM buffering.\n"), std::string::npos)
      << run.read("tormeld.out");
  std::vector<std::string> rows = text_of(run.shot("message"));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], "Error trying to open PCM buffering.") << testing_support::joined(rows);
  EXPECT_EQ(run.value("waiting"), "1") << "the message waits for an answer";
  expect_clean_exit(run);
}

// While the server is gone the machine delivers silence: frames go on (a flat
// picture) and the menu's mode items answer clicks; the tone comes back with it.
TEST(LiveDesktop, LostServerKeepsTheControlsThenResumes) {
  RUN_LIVE(run, "device-lost");
  expect_tone_bars(run.shot("before"), "before the loss");
  EXPECT_EQ(run.value("alive_after_loss"), "1");
  Shot lost = run.shot("lost_1"), inverse = run.shot("lost_inverse"), raw = run.shot("lost_raw");
  ASSERT_TRUE(lost.valid() && inverse.valid() && raw.valid());
  EXPECT_LT(bar_rows(lost, 8), 40) << "silence: the 1000 Hz bar falls";
  EXPECT_TRUE(lamp_changed(lost, inverse, inverse_lamp)) << "the click on Inverse changed the mode";
  EXPECT_TRUE(lamp_changed(inverse, raw, raw_sinus_lamp)) << "the click on Raw Sinus changed the mode";
  Shot back_1 = run.shot("back_1"), back_2 = run.shot("back_2");
  ASSERT_TRUE(back_1.valid() && back_2.valid());
  EXPECT_FALSE(same_graph(back_1, back_2)) << "frames run once the server is back";
  expect_tone_bars(back_2, "after the server came back");
  expect_clean_exit(run);
}

// A close from a window manager (WM_DELETE_WINDOW sent to the window), with
// none running and through openbox: one request, the ordinary shutdown with
// its closing picture, status 0 and the settings written.
TEST(LiveDesktop, ClosingTheWindowRunsTheOrdinaryShutdown) {
  for (const char* scenario : {"close", "close-wm"}) {
    SCOPED_TRACE(scenario);
    RUN_LIVE(run, scenario);
    expect_tone_bars(run.shot("bars"), "before the close");
    double best = 0;
    const int shots = std::atoi(run.value("closing_shots").c_str());
    for (int i = 1; i <= shots; ++i)
      best = std::max(best, closing_picture_share(run.shot("closing_" + std::to_string(i))));
    EXPECT_GT(best, 0.95) << "the closing picture shows after the close (" << shots << " shots)";
    expect_clean_exit(run);
  }
}

// The first run: after the title the window shows the missing-file message
// while the program waits; a click answers it and the analyser starts.
TEST(LiveDesktop, FirstRunShowsTheMissingFileMessageAndAClickAnswersIt) {
  RUN_LIVE(run, "first-run");
  std::vector<std::string> rows = text_of(run.shot("message"));
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[0], "Error opening input file: TORMELD.INI, Now using defaults...")
      << testing_support::joined(rows);
  EXPECT_EQ(rows[3], "'save' in the menu.");
  EXPECT_EQ(rows[4], "") << "the prompt is not on the page";
  EXPECT_EQ(prompt_of(run.shot("message")), "Press a key or click to continue.");
  EXPECT_EQ(run.value("waiting"), "1");
  const Shot running = run.shot("running");
  expect_tone_bars(running, "after the click");
  // The click (on the bars once the menu bar is up) was used up by the wait:
  // the bars keep the first colour choice's blue.
  int blue = 0;
  for (int y = 90; y < 450; ++y) blue += running.at(bar_centre(8), y) == 0x0000FFu;
  EXPECT_GT(blue, 30) << "the answering click cycled the bar colour";
  expect_clean_exit(run);
  EXPECT_NE(run.read("tormeld.out").find("Error opening input file: TORMELD.INI"), std::string::npos)
      << "the message goes to standard output as well";
}

// Started the desktop entry's way, tormeld keeps its settings in the user's
// configuration folder, made private on first use; --dir names a folder; the
// folder it was started from stays empty.
TEST(LiveDesktop, SettingsLandInTheFolderTheStartChose) {
  RUN_LIVE(run, "settings-folders");
  EXPECT_EQ(run.value("home_status"), "0") << run.read("tormeld.err");
  EXPECT_EQ(run.value("home_mode"), "700");
  EXPECT_EQ(run.value("home_lines"), "14");
  EXPECT_EQ(run.value("chosen_graph"), "3") << "the settings in --dir are read and written back";
  EXPECT_EQ(run.value("launch_files"), "0");
  EXPECT_EQ(run.value("exited"), "1") << "tormeld did not end";
  EXPECT_EQ(run.value("status"), "0") << run.read("tormeld.err");
}

// The tone plays into a sink that is neither default: only the device chosen
// on the command line hears it, as Mic or as Aux.
TEST(LiveDesktop, ChosenDevicesHearASecondSinksMonitor) {
  for (const char* scenario : {"pick-mic", "pick-aux"}) {
    SCOPED_TRACE(scenario);
    RUN_LIVE(run, scenario);
    EXPECT_EQ(run.value("list_status"), "0") << run.read("devices.err");
    const std::string devices = run.read("devices.txt");
    for (const char* line :
         {"\n  Monitor of Other\n", "\n  Monitor of Speakers\n", "Default Aux: Monitor of Speakers\n"})
      EXPECT_NE(devices.find(line), std::string::npos) << line << " in:\n" << devices;
    EXPECT_EQ(run.value("unknown_status"), "2");
    EXPECT_EQ(run.read("unknown.err"),
              "tormeld: no capture device 'No Such Device' (see tormeld --list-devices)\n");
    expect_tone_bars(run.shot("bars"), scenario);
    expect_clean_exit(run);
  }
}

// F11 and back, with no window manager and with openbox: fullscreen covers
// the 1024 x 768 screen with the picture centred at 1x, leaving it restores
// 640 x 480, and clicks land on the menu bar's items both ways.
TEST(LiveDesktop, FullscreenAndBackKeepClicksOnTheMenu) {
  for (const char* scenario : {"fullscreen", "fullscreen-wm"}) {
    SCOPED_TRACE(scenario);
    RUN_LIVE(run, scenario);
    EXPECT_EQ(run.value("full_geometry"), "") << "the window should cover the screen";
    EXPECT_EQ(run.value("back_geometry"), "") << "leaving fullscreen should restore 640 x 480";
    Shot full = run.shot("full"), clicked = run.shot("full_clicked");
    ASSERT_TRUE(full.valid() && full.width == 1024 && full.height == 768) << run.value("full_size");
    ASSERT_TRUE(clicked.valid() && clicked.width == 1024 && clicked.height == 768);
    EXPECT_EQ(full.at(10, 384), 0x000000u) << "black border left of the picture";
    Shot full_screen = screen_in(full, 192, 144, 1), clicked_screen = screen_in(clicked, 192, 144, 1);
    expect_tone_bars(full_screen, "fullscreen");
    EXPECT_TRUE(lamp_changed(full_screen, clicked_screen, inverse_lamp)) << "the click hit Inverse";
    EXPECT_TRUE(lamp_changed(full_screen, clicked_screen, normal_lamp));
    Shot back = run.shot("back"), back_clicked = run.shot("back_clicked");
    ASSERT_TRUE(back.valid() && back.width == W && back.height == H) << run.value("back_size");
    EXPECT_TRUE(lamp_changed(back, back_clicked, raw_sinus_lamp)) << "the click hit Raw Sinus";
    expect_clean_exit(run);
  }
}

// The same through a private PipeWire session (PipeWire, WirePlumber and
// pipewire-pulse, as a PipeWire desktop runs them): the tone on Mic and on Aux.
TEST(LiveDesktop, PipeWireTonesOnMicAndAux) {
  RUN_LIVE(run, "pipewire");
  expect_tone_bars(run.shot("mic_bars"), "through Mic");
  EXPECT_EQ(run.value("mic_status"), "0");
  expect_tone_bars(run.shot("aux_bars"), "through Aux");
  expect_clean_exit(run);
}

// WirePlumber gone, SDL's close of the capture devices can block for good:
// Escape still ends the program with status 0 and the settings written.
TEST(LiveDesktop, PipeWireWithoutWirePlumberStillWritesTheSettings) {
  RUN_LIVE(run, "pipewire-stuck");
  expect_clean_exit(run);
}

// Every daemon stopped and started again: the picture comes back with the tone.
TEST(LiveDesktop, PipeWireRestartBringsThePictureBack) {
  RUN_LIVE(run, "pipewire-restart");
  expect_tone_bars(run.shot("before"), "before the restart");
  EXPECT_LT(bar_rows(run.shot("gone"), 8), 40) << "silence while the server is gone";
  EXPECT_EQ(run.value("resumed"), "");
  expect_tone_bars(run.shot("back"), "after the restart");
  expect_clean_exit(run);
}

}  // namespace

namespace {

// Two applications play into the default output ("first" 1000 Hz, "second"
// 250 Hz) while the default source is silent: --aux app:FIRST hears the first
// alone, silence while it stops, and it again once it plays again (and, on
// PulseAudio, once the server has restarted).
TEST(LiveDesktop, AppSourceHearsOneApplicationOnly) {
  for (const char* scenario : {"apps", "apps-pipewire"}) {
    SCOPED_TRACE(scenario);
    RUN_LIVE(run, scenario);
    EXPECT_EQ(run.value("list_status"), "0") << run.read("devices.err");
    const std::string devices = run.read("devices.txt");
    for (const char* line : {"\n  app:first  (or app:pacat)\n", "\n  app:second  (or app:pacat)\n"})
      EXPECT_NE(devices.find(line), std::string::npos) << line << " in:\n" << devices;
    expect_tone_bars(run.shot("first"), "the first application alone");
    EXPECT_LT(bar_rows(run.shot("stopped"), 8), 40) << "silence while the first application is stopped";
    EXPECT_EQ(run.value("restarted"), "");
    expect_tone_bars(run.shot("restarted"), "the first application playing again");
    if (std::string(scenario) == "apps") {
      EXPECT_LT(bar_rows(run.shot("gone"), 8), 40) << "silence while the server is gone";
      EXPECT_EQ(run.value("back"), "");
      expect_tone_bars(run.shot("back"), "after the server restarted");
    }
    expect_clean_exit(run);
  }
}

// A device named with spaces and letters beyond ASCII is listed and chosen as it is.
TEST(LiveDesktop, DeviceNamedWithSpacesAndAccentsIsChosenByThatName) {
  RUN_LIVE(run, "odd-name");
  const std::string devices = run.read("devices.txt");
  EXPECT_NE(devices.find("\n  Monitor of Salle \xc3\xa0 manger \xc3\x91\n"), std::string::npos) << devices;
  expect_tone_bars(run.shot("bars"), "through the accented device");
  expect_clean_exit(run);
}

// SDL's capture stays a fallback: it hears the default output's monitor, and
// refuses in one line what only the server's own client records.
TEST(LiveDesktop, SdlCaptureStillHearsTheDefaultOutput) {
  RUN_LIVE(run, "sdl");
  EXPECT_EQ(run.value("sdl_app_status"), "2");
  EXPECT_EQ(run.read("sdl_app.err"),
            "tormeld: 'app:first' needs the sound server's own client (not --audio sdl)\n");
  expect_tone_bars(run.shot("bars"), "through SDL");
  const std::string threads = run.value("threads");
  EXPECT_NE(threads.find("SDLAudio"), std::string::npos) << threads;
  EXPECT_EQ(threads.find("pulse-capture"), std::string::npos) << threads;
  expect_clean_exit(run);
}

}  // namespace

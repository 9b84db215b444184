// The built tormeld's own refusals: bad options, and a window nobody could see.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/sim_run.h"

namespace {

struct AppRun {
  int status = -1;
  std::string err;
};

// Runs tormeld in a scratch folder with the environment changes in front.
AppRun run_tormeld(const std::string& environment, const std::string& args) {
  testing_support::ScratchDir dir;
  const std::string command = "cd '" + dir.path().string() + "' && timeout -s KILL 30 env " + environment +
                              " " + TORMELD_BUILD_DIR + "/tormeld " + args + " </dev/null >/dev/null 2>err";
  int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir.read("err")};
}

TEST(TormeldApp, BadOptionsEndWithOneLineAndStatusTwo) {
  for (const char* args :
       {"--bogus", "--scale 0", "--mic", "--dir /nonexistent/folder", "--dir . --config-home"}) {
    AppRun run = run_tormeld("", args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_EQ(run.err.rfind("tormeld: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  }
}

// No folder for the settings: one line and status 1, before any window opens.
TEST(TormeldApp, ConfigHomeWithoutAFolderEndsWithOneLine) {
  AppRun run = run_tormeld("-u XDG_CONFIG_HOME -u HOME", "--config-home");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err,
            "tormeld: no folder for the settings: neither XDG_CONFIG_HOME nor HOME is an absolute path\n");
}

// With no display SDL falls back to an invisible video driver: nobody would
// see the window or could type into it, so tormeld refuses to start.
TEST(TormeldApp, RefusesAnInvisibleWindow) {
  AppRun run = run_tormeld("-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy", "");
  if (run.status == 1 && run.err.find("cannot open a window") != std::string::npos)
    GTEST_SKIP() << "this SDL has no invisible driver to fall back to: " << run.err;
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("no window can be shown"), std::string::npos) << run.err;
}

}  // namespace

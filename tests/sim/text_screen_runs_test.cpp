// Whole runs whose messages wait for a key: a shot taken during the wait
// shows the message on the simulated PC's screen.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/sim_run.h"
#include "support/text_reader.h"

namespace {

using testing_support::joined;
using testing_support::ScratchDir;

// A 640 x 480 PNG shot as 8-bit red, green, blue.
std::vector<uint8_t> rgb_of_shot(const std::string& path) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) || image.width != 640) return {};
  return rgb;
}

// The rows of text in a 640 x 480 PNG shot (any pixel that is not black is lit).
std::vector<std::string> text_in_shot(const std::string& path) {
  const std::vector<uint8_t> rgb = rgb_of_shot(path);
  if (rgb.empty()) return {};
  return testing_support::read_text_page([&](int x, int y) {
    const uint8_t* p = &rgb[(static_cast<std::size_t>(y) * 640 + x) * 3];
    return p[0] != 0 || p[1] != 0 || p[2] != 0;
  });
}

TEST(TextScreenRuns, AShotDuringTheKeyWaitShowsTheMessage) {
  struct Case {
    const char* name;
    bool settings_file;
    std::vector<std::string> options;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"first run",
       false,
       {},
       {"Error opening input file: TORMELD.INI, Now using defaults...",
        "Be sure that the file tormeld.ini is in the same directory",
        "as TORMELD.EXE. You can also create a new file by clicking", "'save' in the menu."}},
      {"graphics error",
       true,
       {"--graphics-fail"},
       {"Graphics error: No VGA adapter found", "Press any key to halt:"}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    if (c.settings_file) dir.write("TORMELD.INI", testing_support::default_settings());
    // The title picture takes about four seconds; the wait follows it.
    dir.write("script", "t6000 shot " + (dir / "wait.png").string() + "\nt7000 key Enter\n");
    std::vector<std::string> args = {
        "--dir", dir.path().string(), "--script", (dir / "script").string(), "--frames", "3"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    testing_support::SimResult result = testing_support::run_sim(args);
    ASSERT_TRUE(dir.exists("wait.png")) << c.name << ": " << result.err;
    std::vector<std::string> rows = text_in_shot((dir / "wait.png").string());
    ASSERT_EQ(rows.size(), 25u) << c.name;
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(rows[i], c.rows[i]) << c.name << "\n" << joined(rows);
    EXPECT_EQ(rows[c.rows.size()], "") << c.name;
  }
}

TEST(TextScreenRuns, TheClickThatAnswersTheFirstRunReachesNothingElse) {
  ScratchDir dir;
  // The click lands on the bars' colour region once the menu bar is up; used
  // up by the wait, it leaves the bar colour (and the grid's blue) alone.
  dir.write("script",
            "t5000 click left 320 240\n"
            "t6000 click left 190 40\n"  // 3D Grid Plot
            "t8000 shot " +
                (dir / "grid.png").string() +
                "\n"
                "t8100 click left 340 25\n"  // Save
                "t8200 key Escape\n");
  testing_support::SimResult result =
      testing_support::run_sim({"--dir", dir.path().string(), "--script", (dir / "script").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(dir.read("TORMELD.INI").find("Barcolor: 0"), std::string::npos) << dir.read("TORMELD.INI");
  const std::vector<uint8_t> rgb = rgb_of_shot((dir / "grid.png").string());
  ASSERT_FALSE(rgb.empty());
  int lit = 0, not_blue = 0;
  for (int y = 100; y < 440; ++y) {
    for (int x = 0; x < 640; ++x) {
      const uint8_t* p = &rgb[(static_cast<std::size_t>(y) * 640 + x) * 3];
      if (p[0] == 0 && p[1] == 0 && p[2] < 80) continue;  // the dark blue background
      ++lit;
      if (p[0] != 0 || p[1] != 0) ++not_blue;
    }
  }
  EXPECT_GT(lit, 1000) << "the grid is drawn";
  EXPECT_EQ(not_blue, 0) << "the grid shows the first bar colour's blue shades";
}

}  // namespace

// Controls that act while the left button is held (the Scale, Mic and Aux
// sliders, the grid depth slider) held at an end until the run requests quit:
// the hold ends and the ordinary shutdown follows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/sim_run.h"

namespace {

using testing_support::ScratchDir;

struct Hold {
  const char* name;
  const char* graph_type;
  const char* script;  // the click stays in force: the pointer never leaves the end
};

void PrintTo(const Hold& h, std::ostream* os) { *os << h.name; }

class HeldAtTheEnd : public testing::TestWithParam<Hold> {};

// The simulated PC requests quit 30 virtual seconds after the last frame (the
// stall rule); a hang would be cut off by timeout with status 124.
TEST_P(HeldAtTheEnd, EndsOnAQuitRequest) {
  ScratchDir dir;
  dir.write("TORMELD.INI", testing_support::default_settings("Graph type", std::stoi(GetParam().graph_type)));
  dir.write("s.txt", GetParam().script);
  auto r = testing_support::run_program(
      "/usr/bin/timeout", {"60", testing_support::sim_path().string(), "--dir", dir.path().string(),
                           "--script", (dir / "s.txt").string(), "--pclog", (dir / "pc.log").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string log = dir.read("pc.log");
  EXPECT_NE(log.find("kit close"), std::string::npos) << "the ordinary shutdown";
  EXPECT_LT(log.size(), 100'000u) << "a spinning slider logs a mixer line per step";
  EXPECT_NE(dir.read("TORMELD.INI").find("Graph type: "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Controls, HeldAtTheEnd,
                         testing::Values(Hold{"ScaleSliderLeftEnd", "1", "t5000 click left 380 20\n"},
                                         Hold{"ScaleSliderRightEnd", "1", "t5000 click left 450 20\n"},
                                         Hold{"MicSliderLeftEnd", "1", "t5000 click left 380 45\n"},
                                         Hold{"AuxSliderRightEnd", "1", "t5000 click left 450 65\n"},
                                         Hold{"GridDepthSliderLeftEnd", "7",
                                              "t5000 click left 190 70\nt6000 click left 2 155\n"},
                                         Hold{"GridDepthSliderRightEnd", "7",
                                              "t5000 click left 190 70\nt6000 click left 120 155\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

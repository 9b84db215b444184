// The user's documents agree with the programs: every option --help prints is
// in that program's man page, and the colours have the same names everywhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "support/sim_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::slurp;

// A man page's text as it reads: escaped minus signs plain, font changes gone.
std::string man_text(const fs::path& page) {
  std::string text = std::regex_replace(slurp(page), std::regex(R"(\\-)"), "-");
  return std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
}

// The options at the start of --help's lines ("  --name ..." or "  -h, --help").
std::set<std::string> help_options(const std::string& help) {
  std::set<std::string> options;
  const std::regex option(R"(^\s+(-{1,2}[a-z][a-z0-9-]*)(,\s+(--[a-z][a-z0-9-]*))?)");
  std::string::size_type start = 0;
  while (start < help.size()) {
    std::string::size_type end = help.find('\n', start);
    if (end == std::string::npos) end = help.size();
    std::smatch m;
    const std::string line = help.substr(start, end - start);
    if (std::regex_search(line, m, option)) {
      options.insert(m[1]);
      if (m[3].matched) options.insert(m[3]);
    }
    start = end + 1;
  }
  return options;
}

// Whether OPTION appears as a word of TEXT (not as the start of a longer option).
bool mentions(const std::string& text, const std::string& option) {
  return std::regex_search(text, std::regex("(^|[^a-z-])" + option + "($|[^a-z-])"));
}

TEST(ManPages, NameEveryOptionTheHelpPrints) {
  struct Program {
    const char* executable;
    const char* page;
  };
  for (const Program& p : {Program{"tormeld-sim", "packaging/tormeld-sim.1"}, Program{"tormeld", "tormeld.1"},
                           Program{"tormeld-term", "packaging/tormeld-term.1"}}) {
    SCOPED_TRACE(p.executable);
    const fs::path exe = fs::path(TORMELD_BUILD_DIR) / p.executable;
    if (!fs::exists(exe)) continue;  // a build without the desktop program
    const testing_support::SimResult help = testing_support::run_program(exe, {"--help"});
    ASSERT_EQ(help.status, 0) << help.err;
    const std::set<std::string> options = help_options(help.out);
    EXPECT_GE(options.size(), 5u) << help.out;
    const fs::path page = fs::path(p.page).has_parent_path() ? fs::path(TORMELD_SOURCE_DIR) / p.page
                                                             : fs::path(TORMELD_BUILD_DIR) / p.page;
    const std::string text = man_text(page);
    ASSERT_NE(text.find(".SH OPTIONS"), std::string::npos) << page << " is a page of its own";
    for (const std::string& option : options) EXPECT_TRUE(mentions(text, option)) << option;
  }
}

TEST(ManPages, FindTheOptionsInHelpText) {
  const std::set<std::string> expected{"--mic", "--aux", "-h", "--help", "--video-fit"};
  EXPECT_EQ(help_options("usage: x\n  --mic SRC   a --not-this\n      SRC: --nor-this\n  --aux SRC\n"
                         "  -h, --help  help\n  --video-fit WxH  fit\n"),
            expected);
  EXPECT_TRUE(mentions(".TP\n.BI --video FILE\n", "--video"));
  EXPECT_FALSE(mentions("--video-scale N", "--video"));
}

// Text with its runs of white space (line ends too) as one space.
std::string flowing(const std::string& text) { return std::regex_replace(text, std::regex(R"(\s+)"), " "); }

// The key colours (the A ... L and Q ... O rows) and the eleven colour choices
// of the palette, by the names the documents use.
constexpr const char* key_colours = "white, green, cyan, red, mauve, pale green, pale blue, yellow, magenta";
constexpr const char* colour_choices =
    "0 blue, 1 dark blue, 2 cyan, 3 light red, 4 red, 5 violet, 6 yellow, 7 green, 8 pale blue, 9 white, "
    "10 almost black";

TEST(ColourNames, AreTheSameInEveryDocument) {
  for (const char* doc : {"README.md", "packaging/tormeld.1.in", "docs/desktop.md"}) {
    SCOPED_TRACE(doc);
    const std::string text = flowing(slurp(fs::path(TORMELD_SOURCE_DIR) / doc));
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find(key_colours), std::string::npos);
    EXPECT_NE(text.find(colour_choices), std::string::npos);
    for (const char* stray : {"mint", "lavender"}) EXPECT_EQ(text.find(stray), std::string::npos) << stray;
  }
}

}  // namespace

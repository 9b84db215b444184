/*
 * Checks how a capture choice is parsed into a kind and a name, how a device name is found in a
 * server's list, how applications are matched and how the list is printed. The listings are built
 * by hand, so no sound server is needed and the tests share no state.
 */
#include <gtest/gtest.h>

#include "machines/capture/server_listing.h"
#include "machines/capture/source.h"

namespace {

using capture::Source;

TEST(CaptureSource, ParsesEachKind) {
  const struct {
    const char* text;
    Source::Kind kind;
    const char* name;
  } cases[] = {
      {"default", Source::Kind::standard, ""},
      {"monitor", Source::Kind::monitor, ""},
      {"none", Source::Kind::none, ""},
      {"app:Music Player", Source::Kind::app, "Music Player"},
      {"Monitor of Twin (2)", Source::Kind::device, "Monitor of Twin (2)"},
      {"App:x", Source::Kind::device, "App:x"},  // only the lower-case prefix names applications
  };
  for (const auto& c : cases) {
    Source s;
    std::string error;
    ASSERT_TRUE(capture::parse_source(c.text, s, error)) << c.text;
    EXPECT_EQ(s.kind, c.kind) << c.text;
    EXPECT_EQ(s.name, c.name) << c.text;
  }
  // An application choice needs a name after its prefix, and empty text is refused too.
  Source s;
  std::string error;
  EXPECT_FALSE(capture::parse_source("app:", s, error));
  EXPECT_FALSE(capture::parse_source("", s, error));
}

TEST(CaptureSource, FindsDevicesByServerNameOrNumberedDescription) {
  // Two sources share one description. The first in the list keeps it plain and the second answers
  // to the same text with (2), so (3) finds nothing.
  const std::vector<capture::ServerSource> sources{
      {"a.monitor", "Monitor of Twin", true}, {"b.monitor", "Monitor of Twin", true}, {"mic", "Twin", false}};
  EXPECT_EQ(capture::find_source(sources, "b.monitor"), "b.monitor");
  EXPECT_EQ(capture::find_source(sources, "Monitor of Twin"), "a.monitor");
  EXPECT_EQ(capture::find_source(sources, "Monitor of Twin (2)"), "b.monitor");
  EXPECT_EQ(capture::find_source(sources, "Twin"), "mic");
  EXPECT_EQ(capture::find_source(sources, "Monitor of Twin (3)"), "");
  capture::ServerListing listing;
  listing.sources = sources;
  // check_source returns an empty string for an acceptable choice. A device must be in the
  // listing, but an application may start playing later.
  EXPECT_NE(capture::check_source({Source::Kind::device, "Nope"}, listing), "");
  EXPECT_EQ(capture::check_source({Source::Kind::app, "not playing yet"}, listing), "");
}

TEST(CaptureSource, ApplicationsMatchByNameOrBinaryInAnyCase) {
  EXPECT_TRUE(capture::app_matches("player", "Player", ""));
  EXPECT_TRUE(capture::app_matches("MPV", "", "mpv"));
  EXPECT_FALSE(capture::app_matches("play", "player", "player"));  // whole names only
  EXPECT_FALSE(capture::app_matches("x", "", ""));
}

TEST(CaptureSource, ListingShowsTheNamesToPass) {
  capture::ServerListing listing;
  listing.sources = {{"in", "Mic \x1b]0;x\a", false}, {"out.monitor", "Monitor of Out", true}};
  listing.default_source = "in";
  listing.default_sink_monitor = "out.monitor";
  // These cover three forms: both names when they differ, the binary alone when the name is empty,
  // and one name when both are equal.
  listing.apps = {{"Firefox", "firefox"}, {"", "mpv"}, {"same", "same"}};
  EXPECT_EQ(capture::listing_text(listing),
            "Capture devices (--mic, --aux):\n  Mic \\x1b]0;x\\x07\n"
            "Output monitors (--aux, --mic):\n  Monitor of Out\n"
            "Applications playing (--aux app:NAME, --mic app:NAME):\n"
            "  app:Firefox  (or app:firefox)\n  app:mpv\n  app:same\n"
            "Default Mic: Mic \\x1b]0;x\\x07\nDefault Aux: Monitor of Out\n");
}

}  // namespace

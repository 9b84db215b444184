#include "machines/term/term_sources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/sim_run.h"

namespace {

using term::SourceKind;

// Run in a scratch folder holding the files "monitor" and "default".
class SourceWords : public testing::Test {
 protected:
  void SetUp() override {
    dir_.write("monitor", "");
    dir_.write("default", "");
    before_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(before_); }

 private:
  testing_support::ScratchDir dir_;
  std::filesystem::path before_;
};

TEST_F(SourceWords, GeneratorsAndFilesBeforeLiveWords) {
  const struct {
    const char* text;
    SourceKind kind;
  } cases[] = {
      {"tone:1000", SourceKind::rendered},
      {"demo", SourceKind::rendered},
      {"tone:bad", SourceKind::rendered},  // a malformed generator, not a device
      {"monitor", SourceKind::rendered},   // a file of that name exists here
      {"default", SourceKind::rendered},
      {"./app:first", SourceKind::rendered},
      {"missing.wav", SourceKind::rendered},  // reported as a file that cannot be read
      {"Song.FLAC", SourceKind::rendered},
      {"none", SourceKind::silence},
      {"app:first", SourceKind::live},
      {"Monitor of Null Output", SourceKind::live},
      {"alsa_input.pci-0000_00_1f.3.analog-stereo", SourceKind::live},
      {"bluez_source.00_11_22_33_44_55.a2dp_source", SourceKind::live},
  };
  for (const auto& c : cases) EXPECT_EQ(term::kind_of_source(c.text), c.kind) << c.text;
  std::filesystem::remove("monitor");
  EXPECT_EQ(term::kind_of_source("monitor"), SourceKind::live);
}

}  // namespace

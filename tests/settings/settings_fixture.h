// Shared set-up of the settings tests: a fresh working directory, the record at
// its start-up zeros, the console captured and the key buffer empty.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/console.h"
#include "settings/setting_keys.h"
#include "support/sim_run.h"

namespace settings_test {

using Record = std::array<int16_t, 14>;  // in the order of the file's lines

inline Record record() {
  Record r{};
  for (size_t i = 0; i < r.size(); ++i) r[i] = *settings::setting_keys[i].field;
  return r;
}
inline void set_record(const Record& r) {
  for (size_t i = 0; i < r.size(); ++i) *settings::setting_keys[i].field = r[i];
}

constexpr Record defaults = {1, 1, 100, 100, 1, 0, 9, 1, 9, 0, 0, 10, 1, 1};

// Names in `dir` of temporary files of a settings write ("<name>.tmp.*").
inline std::vector<std::string> temporaries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp.") != std::string::npos) names.push_back(name);
  }
  return names;
}

// While it lives, a file cannot grow beyond a few bytes: writes fail as on a
// full disk (EFBIG, with SIGXFSZ ignored).
class FullDisk {
 public:
  FullDisk() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved_;
    small.rlim_cur = 8;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
};

class InScratchDir : public testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    set_record({});
    console_.clear();
    pc::set_console_sink([this](std::string_view text) { console_ += text; });
    pc::reset_keyboard();
  }
  void TearDown() override {
    pc::set_console_sink(nullptr);
    pc::reset_keyboard();
    std::filesystem::current_path(home_);
  }

  testing_support::ScratchDir dir_;
  std::string console_;

 private:
  std::filesystem::path home_;
};

}  // namespace settings_test

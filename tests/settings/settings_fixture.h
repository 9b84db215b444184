// Shared set-up of the settings tests: a fresh working directory, the record at
// its start-up zeros, the console captured and the key buffer empty.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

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

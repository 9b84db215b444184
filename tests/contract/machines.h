// The machines the contract suite runs over, each made fresh for a test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "machine/machine.h"

namespace contract {

struct Setup {
  int key_at_1ms = 0;  // a key scripted 1 ms after the start; 0 for none
};

#ifdef TORMELD_CONTRACT_SIM
struct SimMachine {
  static constexpr const char* name = "sim";
  static constexpr bool virtual_clock = true;
  static constexpr bool delivers_audio = true;
  static constexpr bool scripted_input = true;
  static std::unique_ptr<machine::Machine> make(const Setup& setup, std::string& error);
};
#endif

struct ScriptMachine {
  static constexpr const char* name = "script";
  static constexpr bool virtual_clock = true;
  static constexpr bool delivers_audio = false;  // the test hands samples to the sink
  static constexpr bool scripted_input = true;
  static std::unique_ptr<machine::Machine> make(const Setup& setup, std::string& error);
};

#ifdef TORMELD_CONTRACT_DESKTOP
// SDL's offscreen video and dummy audio: no input, silent capture in real time.
struct DesktopMachine {
  static constexpr const char* name = "desktop";
  static constexpr bool virtual_clock = false;
  static constexpr bool delivers_audio = true;
  static constexpr bool scripted_input = false;
  static std::unique_ptr<machine::Machine> make(const Setup& setup, std::string& error);
};
#endif

#if defined(TORMELD_CONTRACT_SIM) && defined(TORMELD_CONTRACT_DESKTOP)
using Machines = ::testing::Types<SimMachine, ScriptMachine, DesktopMachine>;
#elif defined(TORMELD_CONTRACT_SIM)
using Machines = ::testing::Types<SimMachine, ScriptMachine>;
#elif defined(TORMELD_CONTRACT_DESKTOP)
using Machines = ::testing::Types<ScriptMachine, DesktopMachine>;
#else
using Machines = ::testing::Types<ScriptMachine>;
#endif

struct MachineName {
  template <typename Kind>
  static std::string GetName(int) {
    return Kind::name;
  }
};

}  // namespace contract

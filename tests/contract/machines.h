// The machines the contract suite runs over, each made fresh for a test.
//
// A machine is a traits struct here (listed in all_machines) with `built`
// from its TORMELD_CONTRACT_* define, and its make() and picture() in
// machines.cpp; the suite runs over the built ones.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "contract/rules.h"
#include "machine/machine.h"

#ifndef TORMELD_CONTRACT_SIM
#define TORMELD_CONTRACT_SIM 0
#endif
#ifndef TORMELD_CONTRACT_DESKTOP
#define TORMELD_CONTRACT_DESKTOP 0
#endif
#ifndef TORMELD_CONTRACT_TERM
#define TORMELD_CONTRACT_TERM 0
#endif

namespace contract {

struct Setup {
  int key_at_1ms = 0;  // a key scripted 1 ms after the start; 0 for none
};

// Each: name; virtual_clock; delivers_audio (or the test hands samples to
// the sink); paced_capture (it works out when samples are due: rules 4, 9);
// scripted_input (a key can be scripted); make() with no key source unless
// one is scripted; picture() reads back what it shows, or says why not.
struct SimMachine {
  static constexpr bool built = TORMELD_CONTRACT_SIM;
  static constexpr const char* name = "sim";
  static constexpr bool virtual_clock = true;
  static constexpr bool delivers_audio = true;
  static constexpr bool paced_capture = true;
  static constexpr bool scripted_input = true;
  static std::unique_ptr<machine::Machine> make(const Setup& setup, std::string& error);
  static bool picture(machine::Machine&, const machine::FrameView&, std::vector<uint32_t>&, std::string& why);
};

struct ScriptMachine {
  static constexpr bool built = true;
  static constexpr const char* name = "script";
  static constexpr bool virtual_clock = true;
  static constexpr bool delivers_audio = false;
  static constexpr bool paced_capture = false;
  static constexpr bool scripted_input = true;
  static std::unique_ptr<machine::Machine> make(const Setup& setup, std::string& error);
  static bool picture(machine::Machine&, const machine::FrameView&, std::vector<uint32_t>&, std::string& why);
};

// The suite's own double (contract/planted_machine.h) with no fault planted.
struct DoubleMachine {
  static constexpr bool built = true;
  static constexpr const char* name = "double";
  static constexpr bool virtual_clock = true;
  static constexpr bool delivers_audio = true;
  static constexpr bool paced_capture = true;
  static constexpr bool scripted_input = false;
  static std::unique_ptr<machine::Machine> make(const Setup& setup, std::string& error);
  static bool picture(machine::Machine&, const machine::FrameView&, std::vector<uint32_t>&, std::string& why);
};

// SDL's offscreen video and dummy audio: no input, silent capture in real time.
struct DesktopMachine {
  static constexpr bool built = TORMELD_CONTRACT_DESKTOP;
  static constexpr const char* name = "desktop";
  static constexpr bool virtual_clock = false;
  static constexpr bool delivers_audio = true;
  static constexpr bool paced_capture = false;
  static constexpr bool scripted_input = false;
  static std::unique_ptr<machine::Machine> make(const Setup& setup, std::string& error);
  static bool picture(machine::Machine&, const machine::FrameView&, std::vector<uint32_t>&, std::string& why);
};

// The terminal machine writing to a file of 640 x 240 cells (one cell half a
// screen pixel), read back by a small terminal; no input, silence paced in
// real time.
struct TermMachine {
  static constexpr bool built = TORMELD_CONTRACT_TERM;
  static constexpr const char* name = "term";
  static constexpr bool virtual_clock = false;
  static constexpr bool delivers_audio = true;
  static constexpr bool paced_capture = true;
  static constexpr bool scripted_input = false;
  static std::unique_ptr<machine::Machine> make(const Setup& setup, std::string& error);
  static bool picture(machine::Machine&, const machine::FrameView&, std::vector<uint32_t>&, std::string& why);
};

// The browser machine runs only in a page: the suite is a native program.
using all_machines = std::tuple<SimMachine, ScriptMachine, DoubleMachine, DesktopMachine, TermMachine>;

template <typename... Kinds>
struct Built;
template <>
struct Built<> {
  using type = std::tuple<>;
};
template <typename Kind, typename... Rest>
struct Built<Kind, Rest...> {
  using rest = typename Built<Rest...>::type;
  using type = std::conditional_t<
      Kind::built, decltype(std::tuple_cat(std::declval<std::tuple<Kind>>(), std::declval<rest>())), rest>;
};
template <typename Tuple>
struct AsTypes;
template <typename... Kinds>
struct AsTypes<std::tuple<Kinds...>> {
  using built = typename Built<Kinds...>::type;
};
template <typename Tuple>
struct GtestTypes;
template <typename... Kinds>
struct GtestTypes<std::tuple<Kinds...>> {
  using type = ::testing::Types<Kinds...>;
};

using Machines = GtestTypes<AsTypes<all_machines>::built>::type;

struct MachineName {
  template <typename Kind>
  static std::string GetName(int) {
    return Kind::name;
  }
};

}  // namespace contract

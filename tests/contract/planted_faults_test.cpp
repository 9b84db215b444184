// Each rule fails on the fault it is there for: planted, one at a time, in
// the suite's own double (which passes every rule without one).
#include <gtest/gtest.h>

#include "contract/planted_machine.h"
#include "contract/rules.h"
#include "machine/machine.h"

namespace {

using contract::Fault;
using contract::PlantedMachine;

// The check is a plain function pointer, so the lambdas in the table cannot capture; they reach
// timing because it lives at namespace scope. The rule text serves the messages alone.
struct Case {
  Fault fault;
  const char* rule;
  testing::AssertionResult (*check)(PlantedMachine& m);
};

// Both flags are on because the double steps its own clock and works out itself when samples are
// due, so the rules may demand exact times of it.
const contract::Timing timing{true, true};

const Case cases[] = {
    {Fault::busy_wait, "a long wait sleeps",
     [](PlantedMachine& m) { return contract::waits_without_busy_waiting(m, timing); }},
    {Fault::fast_capture, "capture at the capture rate",
     [](PlantedMachine& m) { return contract::captures_at_the_capture_rate(m, timing); }},
    {Fault::block_end_rounded_down, "block waits end with the block complete",
     [](PlantedMachine& m) { return contract::block_waits_end_with_the_block_complete(m, timing); }},
    {Fault::never_quits, "a wait nothing can end requests quit",
     [](PlantedMachine& m) { return contract::a_wait_nothing_can_end_requests_quit(m); }},
    {Fault::drops_last_row, "the picture is the frame",
     [](PlantedMachine& m) {
       return contract::the_picture_is_the_frame(
           m, [&m](const machine::FrameView&, std::vector<uint32_t>& rgb, std::string&) {
             rgb = m.picture();
             return true;
           });
     }},
};

class PlantedFault : public testing::Test {
 protected:
  // The quit request outlives a test, and one left set would cut the rules' waits short.
  void SetUp() override { machine::clear_quit_request(); }
  void TearDown() override {
    machine::install(nullptr);
    machine::clear_quit_request();
  }
};

TEST_F(PlantedFault, EachRuleFailsOnItsFaultAndPassesWithout) {
  for (const Case& c : cases) {
    {
      // The healthy run comes first: it shows that a failure below is due to the fault and not to
      // the rule or the double.
      PlantedMachine healthy(Fault::none);
      machine::install(&healthy);
      EXPECT_TRUE(c.check(healthy)) << c.rule << " without a fault";
      // Uninstalled before the block ends, since healthy is destroyed there.
      machine::install(nullptr);
      machine::clear_quit_request();
    }
    PlantedMachine planted(c.fault);
    machine::install(&planted);
    testing::AssertionResult result = c.check(planted);
    EXPECT_FALSE(result) << c.rule << " passed with the fault \"" << contract::fault_name(c.fault) << "\"";
    // Prints the reason too, so a reader can tell whether the rule failed over its own fault.
    if (!result) std::printf("  %s, %s: %s\n", contract::fault_name(c.fault), c.rule, result.message());
    machine::install(nullptr);
    machine::clear_quit_request();
  }
}

}  // namespace

// The script's pending events: due in file order, and keys that can still come.
#include "machines/sim/script_queue.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/sim_run.h"

namespace {

using testing_support::int_field;
using testing_support::lines_of;
using testing_support::ScratchDir;

std::vector<sim::ScriptEvent> parse(const std::string& text) {
  std::istringstream in(text);
  std::vector<sim::ScriptEvent> events;
  std::string error;
  EXPECT_TRUE(sim::parse_script(in, "s", events, error)) << error;
  return events;
}

std::vector<int> lines(const std::vector<sim::ScriptEvent>& events) {
  std::vector<int> numbers;
  for (const auto& e : events) numbers.push_back(e.line);
  return numbers;
}

TEST(ScriptQueue, DueEventsComeInFileOrderWhateverTheirTimes) {
  sim::ScriptQueue queue(parse("t300 key a\nf2 key b\nt100 key c\nt900 key d\nf1 quit\nt100 key e\n"));
  EXPECT_EQ(queue.next_time_us(), 100'000u);
  EXPECT_TRUE(queue.take_due(50'000, 0).empty());
  EXPECT_EQ(lines(queue.take_due(100'000, 0)), (std::vector<int>{3, 6}));
  EXPECT_EQ(lines(queue.take_due(400'000, 2)), (std::vector<int>{1, 2, 5}));
  EXPECT_EQ(queue.next_time_us(), 900'000u);
  EXPECT_EQ(lines(queue.take_due(900'000, 2)), (std::vector<int>{4}));
  EXPECT_EQ(queue.next_time_us(), machine::forever);
}

TEST(ScriptQueue, AKeyForALaterFrameCannotAnswerAWaitBeforeIt) {
  struct Case {
    const char* script;
    uint64_t frames_done;
    bool can_come;
  };
  for (const Case& c : {Case{"f10 key Up\n", 0, false}, Case{"f10 key Up\n", 9, false},
                        Case{"f10 key Up\n", 10, true}, Case{"f0 key a\n", 0, true},
                        Case{"t99999 key a\n", 0, true}, Case{"f1 move 1 1\nt5 click left 3 3\n", 5, false},
                        Case{"f3 quit\nf5 key a\n", 4, false}, Case{"f3 quit\nf4 key a\n", 4, true}}) {
    sim::ScriptQueue queue(parse(c.script));
    EXPECT_EQ(queue.key_can_come(c.frames_done), c.can_come) << c.script << " after " << c.frames_done;
  }
}

// Without a settings file the program waits for a key at start-up; a key
// scheduled by frame cannot come then, so the wait reads Escape and the key
// arrives at its frame.
TEST(ScriptQueue, AFirstKeyByFrameDoesNotHoldStartUp) {
  ScratchDir dir;
  dir.write("s.txt", "f10 key Down\n");
  auto r = testing_support::run_sim({"--dir", dir.path().string(), "--script", (dir / "s.txt").string(),
                                     "--frames", "30", "--trace", (dir / "t.jsonl").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  auto trace = lines_of(dir.read("t.jsonl"));
  ASSERT_EQ(trace.size(), 30u);
  EXPECT_EQ(int_field(trace[5], "ys"), 1);
  EXPECT_EQ(int_field(trace.back(), "ys"), 2);
}

// Each wait looks only at the events that are due: a script of 300,000 distinct
// times runs through (scanning every pending event at every wait took about 15
// minutes; the bound only stops a run that has fallen back to that).
TEST(ScriptQueue, AScriptOfManyDistinctTimesRunsThrough) {
  ScratchDir dir;
  dir.write("TORMELD.INI", testing_support::default_settings());
  std::string script;
  for (int t = 1; t <= 300'000; ++t)
    script +=
        "t" + std::to_string(t) + " move " + std::to_string(t % 640) + " " + std::to_string(t % 480) + "\n";
  script += "t300001 key Down\n";
  dir.write("s.txt", script);
  auto r = testing_support::run_program(
      "/usr/bin/timeout", {"120", testing_support::sim_path().string(), "--dir", dir.path().string(),
                           "--script", (dir / "s.txt").string(), "--trace", (dir / "t.jsonl").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  auto trace = lines_of(dir.read("t.jsonl"));
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(int_field(trace.back(), "ys"), 2) << "the last event came";
}

}  // namespace

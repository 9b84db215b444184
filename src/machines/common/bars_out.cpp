/*
 * Opens the requested outputs as a group, numbers and analyses frames, and hands each frame to
 * every output. Opening is all or nothing: targets are checked first, then opened in order, and a
 * failure undoes what was made. Frames pass from analyse to send, and finish ends the outputs.
 */
#include "machines/common/bars_out.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "machines/common/bars_out_output.h"
#include "machines/common/bars_out_sink.h"

namespace common {

namespace {

// Two outputs to one file would interleave their frames.
bool same_place(const BarsTarget& a, const BarsTarget& b) {
  // UDP targets never count as the same place, two standard outputs always do.
  if (a.kind != b.kind || a.kind == BarsTarget::Kind::udp) return false;
  if (a.kind == BarsTarget::Kind::standard_output) return true;
  std::error_code ec;
  // Finds links to one existing file; for files not there yet, the resolved paths are compared
  // below.
  if (std::filesystem::equivalent(a.path, b.path, ec)) return true;
  namespace fs = std::filesystem;
  return fs::weakly_canonical(fs::absolute(a.path, ec), ec) ==
         fs::weakly_canonical(fs::absolute(b.path, ec), ec);
}

}  // namespace

BarsOut::BarsOut(const Setup& setup) : setup_(setup), analyser_(setup.options.bars) {}

BarsOut::~BarsOut() { finish(); }

std::unique_ptr<BarsOut> BarsOut::open(const Setup& setup, std::string& error) {
  const std::vector<BarsTarget>& targets = setup.options.targets;
  // Every target is checked before any is opened, so a bad or repeated one leaves no new file
  // behind.
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (!check_bars_target(targets[i], error)) return nullptr;
    for (std::size_t j = 0; j < i; ++j) {
      if (!same_place(targets[i], targets[j])) continue;
      error = "--bars-out '" + targets[i].text + "' is the same file as --bars-out '" + targets[j].text + "'";
      return nullptr;
    }
  }
  // Applies to the whole process: writing to a closed pipe then fails with EPIPE instead of ending
  // the program.
  std::signal(SIGPIPE, SIG_IGN);  // a reader that leaves is no error
  std::unique_ptr<BarsOut> out(new BarsOut(setup));
  std::vector<std::string> made;  // undone when a later target fails
  for (const BarsTarget& target : targets) {
    bool made_now = false;
    std::unique_ptr<BarsSink> sink = open_bars_sink(target, setup.program, setup.complete, made_now, error);
    if (!sink) {
      // The outputs go before their files are unlinked. Only files created by this call are
      // removed; ones that existed stay.
      out->outputs_.clear();
      for (const std::string& path : made) ::unlink(path.c_str());
      return nullptr;
    }
    if (made_now) made.push_back(target.path);
    out->outputs_.push_back(std::make_unique<BarsOutput>(target, setup.options.bars_max, std::move(sink),
                                                         setup.complete, setup.program));
  }
  return out;
}

BarsFrame BarsOut::analyse(const machine::FrameReport& report) { return analyser_.frame(++frames_, report); }

void BarsOut::send(const BarsFrame& frame) {
  if (outputs_.empty()) return;
  // All outputs share one read-only copy, so the frame is copied once however many there are.
  auto shared = std::make_shared<const BarsFrame>(frame);
  for (auto& output : outputs_) output->push(shared);
}

// The destructor calls this again after an explicit call, so each output's finish must tolerate a
// repeat.
void BarsOut::finish() {
  for (auto& output : outputs_) output->finish();
}

// Counts are in the order of the targets in the options.
std::vector<uint64_t> BarsOut::dropped() const {
  std::vector<uint64_t> counts;
  for (const auto& output : outputs_) counts.push_back(output->dropped());
  return counts;
}

}  // namespace common

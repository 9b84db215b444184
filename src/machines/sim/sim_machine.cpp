/*
 * Runs the program against a virtual clock that only advance_to moves, delivering the audio up to
 * the new time as it does. wait_until is the centre: it gathers window input and due script
 * events, steps the clock to whatever comes next, and returns once the program has something to
 * act on. Input collects in ready_ until poll_event takes it, and shots collect in pending_shots_
 * until a page is there to write. frame_done does the work after each frame, including the test
 * for the end of the run.
 */
#include "machines/sim/sim_machine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "machines/sim/png_shot.h"
#include "machines/sim/trace.h"
#include "machines/sources/generators.h"

namespace sim {

namespace {
constexpr std::size_t chunk_samples = 4096;
constexpr uint64_t live_refresh_floor_us = 1;  // presents at once while a script shot waits
constexpr uint64_t idle_wait_limit = 10'000'000;
constexpr uint64_t live_idle_step_us = 10'000;
}  // namespace

SimMachine::SimMachine(SimSetup setup)
    : setup_(std::move(setup)), script_(setup_.script), feed_(chunk_samples, UINT64_MAX) {
  // With silence standing in for a missing source, deliver_until can render both without a test
  // for null.
  if (!setup_.mic) setup_.mic = sources::make_silence();
  if (!setup_.aux) setup_.aux = sources::make_silence();
  if (setup_.view != nullptr) setup_.paced = true;
  mic_buffer_.resize(chunk_samples);
  aux_mono_.resize(chunk_samples);
  aux_buffer_.resize(2 * chunk_samples);
  end_frames_ = default_frames;
  // The default run lasts until one second after the last scripted event, if that is later than
  // the minimum: f500 moves the end to frame 543, while f100 gives 143 and leaves it at 430.
  for (const ScriptEvent& e : setup_.script) {
    if (e.when == ScriptEvent::When::frame)
      end_frames_ = std::max(end_frames_, e.at + frames_per_second);
    else
      end_time_us_ = std::max(end_time_us_, e.at + 1'000'000);
  }
  pacer_.start();
}

void SimMachine::wake() {
  // The flag is set before the interrupt, so that a sleep cut short by it finds the wake already
  // recorded.
  woken_.store(true);
  pacer_.interrupt();
}

// Reads and clears in one atomic step, so a wake arriving at the same moment is not lost.
bool SimMachine::take_wake() { return woken_.exchange(false); }

void SimMachine::quit_once() {
  if (!machine::quit_requested()) machine::request_quit();
}

bool SimMachine::poll_event(machine::Event& event) {
  pull_view_input();
  if (ready_.empty()) return false;
  event = ready_.front();
  ready_.pop_front();
  return true;
}

bool SimMachine::keys_possible() {
  if (setup_.view != nullptr && !setup_.view->closed()) return true;
  auto is_key = [](const auto& e) { return e.kind == machine::Event::Kind::key; };
  if (std::any_of(ready_.begin(), ready_.end(), is_key)) return true;
  // No frame is processed while the program waits for a key: a key scheduled
  // for a later frame cannot answer it.
  return script_.key_can_come(frames_done_);
}

void SimMachine::pull_view_input() {
  if (setup_.view == nullptr) return;
  machine::Event event;
  while (setup_.view->poll(event)) {
    ready_.push_back(event);
    last_progress_us_ = now_;
  }
  if (setup_.view->closed()) quit_once();
}

void SimMachine::collect_due_events() {
  std::vector<ScriptEvent> due = script_.take_due(now_, frames_done_);
  if (due.empty()) return;
  for (const ScriptEvent& e : due) {
    switch (e.action) {
      case ScriptEvent::Action::input:
        ready_.push_back(e.input);
        break;
      case ScriptEvent::Action::shot:
        // Only queued here; the file is written at the next present or frame_done, at the next
        // wait if a page has been shown before, or in finish.
        pending_shots_.push_back(e.file);
        break;
      case ScriptEvent::Action::quit:
        quit_once();
        break;
    }
  }
  last_progress_us_ = now_;
}

uint64_t SimMachine::next_timed_event_us() const { return script_.next_time_us(); }

// Sample k of the capture arrives at capture_start + (k + 1) / 22050 s.
uint64_t SimMachine::block_end_us() const {
  if (sink_ == nullptr) return machine::forever;
  return feed_.block_end_us(sink_->samples_to_block_end());
}

void SimMachine::deliver_until(uint64_t t) {
  // The sink is tested again on each pass because deliver may close the capture and clear it.
  while (sink_ != nullptr) {
    std::size_t n = feed_.next(t, sink_->samples_to_block_end());
    if (n == 0) return;
    const uint64_t first = feed_.position();
    setup_.mic->render(first, mic_buffer_.data(), n);
    setup_.aux->render(first, aux_mono_.data(), n);
    for (std::size_t i = 0; i < n; ++i) aux_buffer_[2 * i] = aux_buffer_[2 * i + 1] = aux_mono_[i];
    // The position moves on before deliver runs, so code called from there already sees these
    // samples as counted.
    feed_.sent(n);
    if (setup_.recorder != nullptr) setup_.recorder->fed(mic_buffer_.data(), aux_mono_.data(), n);
    sink_->deliver(mic_buffer_.data(), aux_buffer_.data(), n);  // may close capture at interrupt time
  }
}

void SimMachine::advance_to(uint64_t target) {
  if (target <= now_) return;
  // A paced sleep can end before the target, so the clock takes the time actually reached.
  uint64_t reached = setup_.paced ? pacer_.sleep_until(now_, target, setup_.view) : target;
  // The clock is set before delivery, so now_us() already gives the new time while the sink runs.
  now_ = reached;
  deliver_until(now_);
}

// Ends the process if the program keeps waiting after a quit request. Two limits are needed: 120 s
// of virtual time, and a count of idle waits for the case where nothing moves the clock and the
// time limit could not be reached.
void SimMachine::guard_after_quit(bool nothing_possible) {
  if (!machine::quit_requested()) return;
  if (!quit_seen_) {
    quit_seen_ = true;
    quit_seen_at_ = now_;
  }
  if (nothing_possible) ++idle_waits_after_quit_;
  if (idle_waits_after_quit_ < idle_wait_limit && now_ - quit_seen_at_ < quit_grace_us) return;
  if (setup_.report_error) setup_.report_error("the program did not end after the quit request");
  // _exit does not flush stdio buffers, so they are written out first.
  std::fflush(nullptr);
  _exit(1);
}

// No frame for a long while and no timed event left to change that.
bool SimMachine::stalled() const {
  // With a window the user may still act, and a timed event may still bring progress; neither case
  // counts as a stall.
  if (setup_.view != nullptr || next_timed_event_us() != machine::forever) return false;
  return now_ - last_progress_us_ >= stall_limit_us;
}

void SimMachine::wait_until(uint64_t deadline) {
  // A shot that fell due without a new frame gets the last page shown.
  if (!pending_shots_.empty() && last_view_) write_pending_shots(*last_view_);
  pull_view_input();
  collect_due_events();
  // Something is already there for the program, so the wait ends without moving the clock.
  if (take_wake() || !ready_.empty()) {
    guard_after_quit(false);
    return;
  }
  for (;;) {
    uint64_t timed = next_timed_event_us();
    bool live = setup_.view != nullptr && !setup_.view->closed() && !machine::quit_requested();
    if (stalled()) quit_once();
    // Stops at the nearest event so that none is passed over: with a deadline at 50,000 us, a
    // timed event at 20,000 and a block end at 23,000, the clock goes to 20,000.
    uint64_t target = std::min({deadline, timed, block_end_us()});
    // No deadline, timed event or audio is left to end this wait. Without an open window it could
    // never return, so the run is told to quit.
    if (target == machine::forever) {
      if (!live) {
        quit_once();
        guard_after_quit(true);
        return;
      }
      target = now_ + live_idle_step_us;  // waiting for the user: the clock keeps time
    }
    guard_after_quit(false);
    // A deadline already past leaves the clock where it is, and the test below then ends the wait.
    advance_to(std::max(target, now_));
    pull_view_input();
    collect_due_events();
    if (stalled()) quit_once();
    if (take_wake() || !ready_.empty() || now_ >= deadline || machine::quit_requested()) return;
  }
}

void SimMachine::present(const machine::FrameView& frame) {
  last_view_ = frame;
  if (setup_.view != nullptr) setup_.view->show(frame);
  write_pending_shots(frame);
}

std::string_view SimMachine::wait_prompt() {
  return setup_.view != nullptr ? machine::key_wait_prompt : std::string_view{};
}

uint64_t SimMachine::refresh_interval_us() {
  if (!pending_shots_.empty()) return live_refresh_floor_us;
  return setup_.view != nullptr ? setup_.view->refresh_interval_us() : 0;
}

bool SimMachine::open_capture(machine::AudioSink* sink, std::string& error) {
  if (sink == nullptr) {
    error = "no audio sink";
    return false;
  }
  sink_ = sink;
  feed_.start(now_);
  // The first frame reads this click before it draws and hides the bar.
  if (setup_.hide_menu) {
    using Kind = machine::Event::Kind;
    // Button 1 is the right one, as in LineParser::button, and 320,240 is the middle of the page.
    ready_.push_back({Kind::button_down, 0, 320, 240, 1});
    ready_.push_back({Kind::button_up, 0, 320, 240, 1});
  }
  return true;
}

void SimMachine::close_capture() { sink_ = nullptr; }

void SimMachine::write_shot(const std::string& file, const machine::FrameView& view) {
  std::string error;
  // A shot that fails does not stop the run; it is reported and remembered in outputs_ok_.
  if (write_png(file, view, error)) return;
  outputs_ok_ = false;
  if (setup_.report_error) setup_.report_error(error);
}

void SimMachine::write_pending_shots(const machine::FrameView& view) {
  for (const std::string& file : pending_shots_) write_shot(file, view);
  pending_shots_.clear();
}

// The block that completed last when the frame began: the one it shows, unless
// frames lag behind blocks.
void SimMachine::frame_begun() {
  // With blocks of 512 samples, position 1536 means three completed blocks, so the frame shows
  // block 2. Before the first block is complete, 0 is used.
  uint64_t completed = feed_.position() / block_samples;
  frame_block_ = completed > 0 ? completed - 1 : 0;
}

void SimMachine::frame_done(const machine::FrameReport& report, const machine::FrameView& frame) {
  // Counted first, so that the trace, the shots and the end test all number the first frame 1.
  ++frames_done_;
  if (setup_.recorder != nullptr) {
    // Keeps the recorder's block numbers strictly rising: two frames that both begin at block 7
    // are recorded as 7 and 8.
    uint64_t block = last_block_ ? std::max(frame_block_, *last_block_ + 1) : frame_block_;
    last_block_ = block;
    setup_.recorder->frame(report, frame, block);
  }
  last_progress_us_ = now_;
  last_view_ = frame;
  if (setup_.trace) setup_.trace(trace_line(frames_done_, report, setup_.trace_cols));
  if (setup_.auto_sensitivity) {
    if (const int key = auto_sensitivity_.key_after(report)) {
      machine::Event press;
      press.key = key;
      ready_.push_back(press);
    }
  }
  for (const Shot& shot : setup_.shots)
    if (shot.frame == frames_done_) write_shot(shot.file, frame);
  write_pending_shots(frame);
  // The delay comes after the shots and before the end test, which compares the clock with
  // end_time_us_.
  advance_to(now_ + setup_.frame_delay_us);
  check_end_of_run();
}

void SimMachine::check_end_of_run() {
  // An explicit frame count replaces the default rule, even with a window.
  if (setup_.frames) {
    if (frames_done_ >= *setup_.frames) quit_once();
    return;
  }
  if (setup_.view != nullptr) return;  // a window run ends when it is closed
  if (frames_done_ >= end_frames_ && now_ >= end_time_us_) quit_once();
}

void SimMachine::finish() {
  for (const Shot& shot : setup_.shots) {
    if (shot.frame <= frames_done_) continue;
    outputs_ok_ = false;
    if (setup_.report_error)
      setup_.report_error("no shot '" + shot.file + "': the run ended after frame " +
                          std::to_string(frames_done_) + ", before frame " + std::to_string(shot.frame));
  }
  if (pending_shots_.empty()) return;
  if (last_view_) {
    write_pending_shots(*last_view_);
    return;
  }
  // No page was ever shown, so the remaining shots get an all-zero one. It is static because the
  // view only points to the pixels.
  static const uint8_t blank[machine::screen_width * machine::screen_height] = {};
  machine::FrameView view;
  view.pixels = blank;
  write_pending_shots(view);
}

}  // namespace sim

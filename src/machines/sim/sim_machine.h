// The simulated PC's machine: a virtual clock that moves only while the
// program waits, scripted input, generated or file audio, PNG shots, a trace.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machines/common/auto_sensitivity.h"
#include "machines/common/live_view.h"
#include "machines/common/paced_feed.h"
#include "machines/sim/pacer.h"
#include "machines/sim/recorder.h"
#include "machines/sim/script.h"
#include "machines/sim/script_queue.h"
#include "machines/sources/audio_source.h"

namespace sim {

constexpr uint64_t default_frames = 430;         // about 10 s of blocks
constexpr uint64_t frames_per_second = 43;       // 22050 / 512, rounded down
constexpr uint64_t stall_limit_us = 30'000'000;  // no frame and no timed event left
constexpr uint64_t quit_grace_us = 120'000'000;  // after a quit request

struct Shot {
  uint64_t frame = 0;
  std::string file;
};

struct SimSetup {
  std::unique_ptr<sources::AudioSource> mic;  // silence when empty
  std::unique_ptr<sources::AudioSource> aux;  // silence when empty; feeds left and right
  std::vector<ScriptEvent> script;
  std::optional<uint64_t> frames;  // quit after this frame; default rule when empty
  std::vector<Shot> shots;
  std::function<void(const std::string&)> trace;  // whole lines; none when empty
  bool trace_cols = false;
  bool paced = false;
  uint64_t frame_delay_us = 0;
  bool hide_menu = false;             // a right click as capture opens: the first frame has no menu bar
  bool auto_sensitivity = false;      // presses Up and Down by the frames' bars
  common::LiveView* view = nullptr;   // real-time window; paced when set
  FrameRecorder* recorder = nullptr;  // every frame and the samples fed
  std::function<void(const std::string&)> report_error;  // one line, e.g. a shot not written
};

class SimMachine : public machine::Machine {
 public:
  explicit SimMachine(SimSetup setup);

  uint64_t now_us() override { return now_; }
  void wait_until(uint64_t deadline_us) override;
  void wake() override;
  bool poll_event(machine::Event& event) override;
  bool keys_possible() override;
  void present(const machine::FrameView& frame) override;
  uint64_t refresh_interval_us() override;
  // The prompt where a user sees the page: with a live view only.
  std::string_view wait_prompt() override;
  bool open_capture(machine::AudioSink* sink, std::string& error) override;
  void close_capture() override;
  void frame_begun() override;
  void frame_done(const machine::FrameReport& report, const machine::FrameView& frame) override;

  // After the program has returned: shots still pending are written, and
  // --shot frames the run never reached are reported.
  void finish();
  uint64_t frames_done() const { return frames_done_; }
  uint64_t samples_delivered() const { return feed_.position(); }
  // False when a shot could not be written or was never reached.
  bool outputs_ok() const { return outputs_ok_; }

 private:
  void collect_due_events();
  void pull_view_input();
  uint64_t next_timed_event_us() const;
  uint64_t block_end_us() const;
  void advance_to(uint64_t target);
  void deliver_until(uint64_t t);
  bool take_wake();
  void quit_once();
  void write_pending_shots(const machine::FrameView& view);
  void write_shot(const std::string& file, const machine::FrameView& view);
  void check_end_of_run();
  bool stalled() const;
  void guard_after_quit(bool nothing_possible);

  SimSetup setup_;
  uint64_t now_ = 0;
  std::atomic<bool> woken_{false};
  Pacer pacer_;

  ScriptQueue script_;  // events still to come
  std::deque<machine::Event> ready_;
  common::AutoSensitivity auto_sensitivity_;
  std::vector<std::string> pending_shots_;

  machine::AudioSink* sink_ = nullptr;
  // Every sample in order: the virtual clock never falls behind.
  common::PacedFeed feed_;
  std::vector<int16_t> mic_buffer_, aux_mono_, aux_buffer_;

  uint64_t frames_done_ = 0;
  uint64_t frame_block_ = 0;  // the block a frame shows, for the recorder
  std::optional<uint64_t> last_block_;
  uint64_t end_frames_ = 0;   // default rule: at least this many frames
  uint64_t end_time_us_ = 0;  // and at least this much virtual time
  uint64_t last_progress_us_ = 0;
  uint64_t quit_seen_at_ = 0;
  bool quit_seen_ = false;
  uint64_t idle_waits_after_quit_ = 0;

  std::optional<machine::FrameView> last_view_;
  bool outputs_ok_ = true;
};

}  // namespace sim

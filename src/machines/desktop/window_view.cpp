// The desktop window as a live view of a simulated run.
#include <algorithm>

#include "machines/common/live_view.h"
#include "machines/desktop/window.h"

namespace desktop {

namespace {

// Adapts a desktop::Window, which it owns, to the LiveView interface; open_window_view() hands it
// out, or nullptr with the reason in error.
class WindowView : public common::LiveView {
 public:
  explicit WindowView(std::unique_ptr<Window> window) : window_(std::move(window)) {}
  void show(const machine::FrameView& frame) override { window_->present(frame); }
  uint64_t refresh_interval_us() override { return window_->refresh_interval_us(); }
  bool poll(machine::Event& event) override { return window_->poll(event); }
  void wait_input(uint64_t timeout_us) override {
    // Rounds up to whole milliseconds, at least 1: 1500 us waits 2 ms and 0 us waits 1 ms. The
    // null event pointer leaves what arrived in SDL's queue, where the next poll() finds it.
    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::max<uint64_t>(1, (timeout_us + 999) / 1000)));
  }
  bool closed() override { return false; }  // closing is a quit request

 private:
  std::unique_ptr<Window> window_;
};

}  // namespace

}  // namespace desktop

std::unique_ptr<common::LiveView> common::open_window_view(std::string& error) {
  std::unique_ptr<desktop::Window> window = desktop::Window::open(error);
  if (!window) return nullptr;
  return std::make_unique<desktop::WindowView>(std::move(window));
}

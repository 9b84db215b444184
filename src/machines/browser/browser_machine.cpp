/*
 * Joins the program to a web page. Input callbacks turn browser events into machine events in one
 * queue, which poll_event empties; audio goes from the page through the feed to the sink, and
 * frames go to the canvas as RGBA rows. wait_until ties these together: it delivers audio, returns
 * at once for a pending wake or event, and otherwise sleeps in the page and delivers again. The
 * callbacks hold a pointer to the machine, so the destructor takes them off before the object
 * goes.
 */
#include "machines/browser/browser_machine.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "machines/browser/frame_pixels.h"
#include "machines/browser/page.h"
#include "machines/common/dom_keys.h"
#include "machines/common/dos_keys.h"
#include "machines/common/placement.h"

namespace browser {

namespace {

constexpr uint64_t refresh_us = 16667;  // the page's animation rate
constexpr std::size_t max_events = 256;
constexpr const char* canvas_target = "#canvas";

BrowserMachine* self(void* user) { return static_cast<BrowserMachine*>(user); }

EM_BOOL on_key_down(int, const EmscriptenKeyboardEvent* e, void* user) {
  const int code = common::dos_code_of_dom_key({e->key, e->ctrlKey != 0, e->altKey != 0, e->metaKey != 0});
  if (code == 0) return EM_FALSE;  // left to the browser (shortcuts, modifiers)
  self(user)->push_event(common::key_event(code));
  return EM_TRUE;  // no scrolling, no browser help
}

// The DOM numbers the middle button 1 and the right one 2, the reverse of machine::Event.
int button_of(unsigned short dom_button) {
  switch (dom_button) {
    case 1:
      return 2;  // middle
    case 2:
      return 1;  // right
    default:
      return 0;
  }
}

machine::Event mouse_event(machine::Event::Kind kind, const EmscriptenMouseEvent* e, void* user) {
  machine::Event event;
  event.kind = kind;
  self(user)->client_to_screen(e->clientX, e->clientY, event.x, event.y);
  event.button = button_of(e->button);
  return event;
}

EM_BOOL on_mouse_move(int, const EmscriptenMouseEvent* e, void* user) {
  self(user)->push_event(mouse_event(machine::Event::Kind::pointer_move, e, user));
  return EM_FALSE;
}

EM_BOOL on_mouse_down(int, const EmscriptenMouseEvent* e, void* user) {
  // A move goes in ahead of the press, so the program has the pointer at the click's position
  // before it sees the button.
  machine::Event move = mouse_event(machine::Event::Kind::pointer_move, e, user);
  self(user)->push_event(move);
  self(user)->push_event(mouse_event(machine::Event::Kind::button_down, e, user));
  return EM_TRUE;
}

EM_BOOL on_mouse_up(int, const EmscriptenMouseEvent* e, void* user) {
  self(user)->push_event(mouse_event(machine::Event::Kind::button_up, e, user));
  return EM_FALSE;
}

PageLook page_look(int colour_zero) {
  PageLook look;
  // -1 keeps the default look and -2 makes colour zero transparent. Other values are a key colour,
  // red in the highest of three bytes: 0x123456 gives 0x12, 0x34, 0x56.
  if (colour_zero == -1) return look;
  look.pointer = false;
  look.zero = colour_zero == -2 ? PageLook::Zero::transparent : PageLook::Zero::key;
  if (look.zero == PageLook::Zero::key)
    for (int i = 0; i < 3; ++i) look.key[i] = static_cast<uint8_t>(colour_zero >> (16 - 8 * i));
  return look;
}

}  // namespace

// aux_ is twice as long as mic_ because each aux frame has a left and a right value.
BrowserMachine::BrowserMachine()
    : start_ms_(page::now_ms()),
      mic_(CaptureFeed::chunk_samples),
      aux_(2 * CaptureFeed::chunk_samples),
      rgba_(frame_bytes) {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, on_key_down);
  emscripten_set_mousedown_callback(canvas_target, this, EM_FALSE, on_mouse_down);
  // Moves and releases anywhere on the page, so that a drag that leaves the
  // canvas still ends.
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, on_mouse_move);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, on_mouse_up);
  look_ = page_look(page::colour_zero());
}

BrowserMachine::~BrowserMachine() {
  close_capture();
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
  emscripten_set_mousedown_callback(canvas_target, nullptr, EM_FALSE, nullptr);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
}

uint64_t BrowserMachine::now_us() {
  const double elapsed = page::now_ms() - start_ms_;
  // Converting a negative double to an unsigned integer is undefined, so a clock that steps back
  // behind the start reads 0.
  return elapsed <= 0 ? 0 : static_cast<uint64_t>(elapsed * 1000.0);
}

void BrowserMachine::push_event(const machine::Event& event) {
  // A full queue drops the new event without a wake; the events already in it keep wait_until from
  // sleeping.
  if (events_.size() >= max_events) return;
  // A run of moves needs only the last one.
  if (event.kind == machine::Event::Kind::pointer_move && !events_.empty() &&
      events_.back().kind == machine::Event::Kind::pointer_move)
    events_.back() = event;
  else
    events_.push_back(event);
  wake();
}

void BrowserMachine::client_to_screen(double client_x, double client_y, int& x, int& y) const {
  // The canvas is the placement: its place and shown size in CSS pixels.
  const page::CanvasBox box = page::canvas_box();
  common::Placement placement;
  placement.x = static_cast<int>(std::lround(box.left));
  placement.y = static_cast<int>(std::lround(box.top));
  // A canvas shown with no size still counts as one pixel, so the placement is never empty.
  placement.width = std::max(1, static_cast<int>(std::lround(box.width)));
  placement.height = std::max(1, static_cast<int>(std::lround(box.height)));
  // floor, unlike a plain cast, keeps positions left of or above the page negative: -0.5 becomes
  // -1, not 0.
  common::window_to_screen(placement, static_cast<int>(std::floor(client_x)),
                           static_cast<int>(std::floor(client_y)), x, y);
}

void BrowserMachine::wake() {
  woken_ = true;
  page::wake();
}

// The frame loop relies on blocks that keep coming: after the page's audio
// has stopped the card hears silence, in real time.
void BrowserMachine::add_silence() {
  // lost_ latches until the next open_capture, so the silence gets its starting time just once.
  if (!lost_ && page::capture_lost()) {
    lost_ = true;
    silence_.start(now_us());
  }
  if (!lost_) return;
  // The feed hands the card what its blocks ask for; a tab that slept skips ahead.
  const uint64_t now = now_us();
  // Goes on until next answers 0; each amount is booked with sent once the feed has it.
  while (const std::size_t n = silence_.next(now, 0)) {
    feed_.add_silence(n);
    silence_.sent(n);
  }
}

uint64_t BrowserMachine::silent_block_end_us() const {
  const std::size_t left = sink_ != nullptr ? sink_->samples_to_block_end() : 0;
  // With no silence running or no block queued, forever leaves the caller's deadline as it is when
  // wait_until takes the smaller of the two.
  if (!lost_ || left == 0) return machine::forever;
  return silence_.block_end_us(left);
}

// Everything the page holds goes to the feed, which hands the card what its
// blocks ask for.
void BrowserMachine::deliver_audio() {
  if (sink_ == nullptr) return;
  add_silence();
  // Takes at most mic_.size() samples a round, until the page has no more. Once the audio is lost
  // the page is not read again.
  if (!lost_)
    while (const std::size_t n = page::take_samples(mic_.data(), aux_.data(), mic_.size()))
      feed_.add(mic_.data(), aux_.data(), n);
  feed_.feed(sink_);
}

void BrowserMachine::wait_until(uint64_t deadline_us) {
  // Delivery comes before the check of woken_, so a wake raised by a block it completes ends this
  // wait instead of being slept through.
  deliver_audio();
  if (woken_ || !events_.empty()) {
    woken_ = false;
    return;
  }
  // Silence does not arrive from the page, so nothing there would end the wait when a silent block
  // is due; the deadline has to.
  deadline_us = std::min(deadline_us, silent_block_end_us());
  const uint64_t now = now_us();
  if (now >= deadline_us) return;
  // The page takes milliseconds, with -1 for no time limit: 1500 us left gives 1.5.
  const double timeout_ms = deadline_us == machine::forever ? -1.0 : double(deadline_us - now) / 1000.0;
  // The number of page samples that completes the current block, so the wait can end when they are
  // there; 0 where no live capture feeds a sink.
  const std::size_t wanted =
      sink_ != nullptr && !lost_ ? feed_.capture_samples_for(sink_->samples_to_block_end()) : 0;
  page::wait(timeout_ms, wanted);
  // Cleared before the delivery, not after: a wake raised while delivering must stay set to end
  // the next wait.
  woken_ = false;
  deliver_audio();
}

bool BrowserMachine::poll_event(machine::Event& event) {
  deliver_audio();
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

// The canvas keeps its picture: only the rows that changed, or that the
// pointer left or covers, are converted and put.
void BrowserMachine::present(const machine::FrameView& frame) {
  const common::RowSpans spans = redraw_rows_.next(frame);
  for (int i = 0; i < spans.count; ++i)
    render_rgba_rows(frame, rgba_.data(), spans.span[i].top, spans.span[i].bottom, look_);
  // One range is put, from the first span's top to the last one's bottom. For spans 10..20 and
  // 100..120 that is rows 10..120; those between still hold their earlier conversion in rgba_, so
  // the buffer must persist from frame to frame.
  const int top = spans.count > 0 ? spans.span[0].top : 0;
  const int bottom = spans.count > 0 ? spans.span[spans.count - 1].bottom : 0;
  page::draw(rgba_.data(), top, bottom);
}

uint64_t BrowserMachine::refresh_interval_us() { return refresh_us; }

bool BrowserMachine::open_capture(machine::AudioSink* sink, std::string& error) {
  // Ends a capture still open, so a failure below leaves sink_ null and the machine closed.
  close_capture();
  if (!page::open_capture(error)) return false;
  sink_ = sink;
  lost_ = false;
  // A fresh feed drops samples left from an earlier capture and takes the rate of the one just
  // opened.
  feed_ = CaptureFeed(page::capture_rate());
  if (hide_menu_) {
    // Cleared at first use, so opening capture again later does not repeat the right click at the
    // screen's centre.
    hide_menu_ = false;
    push_event({machine::Event::Kind::button_down, 0, 320, 240, 1});
    push_event({machine::Event::Kind::button_up, 0, 320, 240, 1});
  }
  return true;
}

void BrowserMachine::close_capture() {
  // A null sink_ marks capture as closed, which makes a second close do nothing.
  if (sink_ == nullptr) return;
  sink_ = nullptr;
  feed_.clear();
  page::close_capture();
}

void BrowserMachine::frame_done(const machine::FrameReport& report, const machine::FrameView& frame) {
  page::report_frame(++frames_, report, frame);
  if (!auto_sensitivity_on_) return;
  // 0 means no key is needed. Otherwise the key joins the same queue as the user's and reaches the
  // program through poll_event.
  if (const int key = auto_sensitivity_.key_after(report)) {
    machine::Event press;
    press.key = key;
    push_event(press);
  }
}

}  // namespace browser

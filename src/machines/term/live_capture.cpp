// Built where libpulse is (the capture library); live_capture_none.cpp elsewhere.
#include "machines/term/live_capture.h"

#include <chrono>
#include <vector>

#include "machines/capture/pulse_capture.h"
#include "machines/capture/server_listing.h"
#include "machines/capture/source.h"

namespace term {

namespace {

// Upper limit handed to each listing request, so a silent server delays start-up or --list-devices
// for a bounded time.
constexpr std::chrono::milliseconds server_deadline{1500};

// Wraps a PulseCapture and swaps in rendered samples for the inputs that have a SampleSource.
// position_ and the sample buffers belong to the delivery thread while capture_ runs; start
// touches position_ only after stop.
class LiveCapture : public LiveSound {
 public:
  LiveCapture(capture::Source mic, SampleSource mic_rendered, capture::Source aux, SampleSource aux_rendered)
      : mic_(std::move(mic)),
        aux_(std::move(aux)),
        mic_rendered_(std::move(mic_rendered)),
        aux_rendered_(std::move(aux_rendered)) {}
  // Stopping here is needed because the buffers are declared after capture_ and so are destroyed
  // before it; a delivery still running would write into freed memory.
  ~LiveCapture() override { stop(); }

  // Can be called again: the old capture is stopped first and rendered signals begin again at
  // sample 0. After a failure capture_ is empty, as it is after stop.
  bool start(machine::AudioSink* sink, std::string& error) override {
    stop();
    position_ = 0;
    // The callback holds this and the raw sink pointer, so both must outlive the capture, until
    // stop returns.
    capture_ = std::make_unique<capture::PulseCapture>(
        mic_, aux_,
        [this, sink](const int16_t* mic, const int16_t* aux, std::size_t n) { deliver(sink, mic, aux, n); });
    if (capture_->start(error)) return true;
    capture_.reset();
    return false;
  }

  void stop() override {
    if (capture_ != nullptr) capture_->stop();
    capture_.reset();
  }

 private:
  // On libpulse's thread: the rendered inputs take the place of their silence.
  void deliver(machine::AudioSink* sink, const int16_t* mic, const int16_t* aux, std::size_t n) {
    if (mic_rendered_) {
      mic_samples_.resize(n);
      mic_rendered_(position_, mic_samples_.data(), n);
      mic = mic_samples_.data();
    }
    // The source is mono but aux is interleaved stereo, so samples 5, 7 become 5, 5, 7, 7 and the
    // buffer holds 2 * n values.
    if (aux_rendered_) {
      mono_.resize(n);
      aux_rendered_(position_, mono_.data(), n);
      wide_.resize(2 * n);
      for (std::size_t i = 0; i < n; ++i) wide_[2 * i] = wide_[2 * i + 1] = mono_[i];
      aux = wide_.data();
    }
    // Advanced after both sources have run, so they render the same stretch of time; it counts
    // samples per channel, not stereo values.
    position_ += n;
    sink->deliver(mic, aux, n);
  }

  capture::Source mic_, aux_;
  SampleSource mic_rendered_, aux_rendered_;
  std::unique_ptr<capture::PulseCapture> capture_;
  uint64_t position_ = 0;
  std::vector<int16_t> mic_samples_, mono_, wide_;
};

}  // namespace

bool live_capture_built() { return true; }

// Both names are parsed before the server is asked, so a malformed one fails without waiting. The
// error gets the option's name in front, as the parser does not know which input it was given.
std::shared_ptr<LiveSound> make_live_capture(const std::string& mic, SampleSource mic_rendered,
                                             const std::string& aux, SampleSource aux_rendered,
                                             std::string& error) {
  capture::Source mic_source, aux_source;
  if (!capture::parse_source(mic, mic_source, error)) {
    error = "--mic " + error;
    return nullptr;
  }
  if (!capture::parse_source(aux, aux_source, error)) {
    error = "--aux " + error;
    return nullptr;
  }
  capture::ServerListing listing;
  // If no listing comes the device check is skipped and the object is still made; otherwise mic is
  // checked before aux and the first unknown source is reported.
  if (capture::list_server(listing, server_deadline))
    for (const capture::Source* source : {&mic_source, &aux_source})
      if (std::string unknown = capture::check_source(*source, listing, "tormeld-term"); !unknown.empty()) {
        error = unknown;
        return nullptr;
      }
  return std::make_shared<LiveCapture>(std::move(mic_source), std::move(mic_rendered), std::move(aux_source),
                                       std::move(aux_rendered));
}

// text is written on success and error on failure; the other is left alone.
bool live_device_list(std::string& text, std::string& error) {
  capture::ServerListing listing;
  if (!capture::list_server(listing, server_deadline)) {
    error = "no sound server answers";
    return false;
  }
  text = capture::listing_text(listing);
  return true;
}

}  // namespace term

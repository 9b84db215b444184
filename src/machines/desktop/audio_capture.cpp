/*
 * Records a microphone and an optional aux input into one sink, and sends silence while the
 * microphone gives nothing. SDL devices are opened and closed by jobs on a worker, while SDL's
 * callbacks push samples into the joiner; both work on Shared under its mutex. open() starts the
 * first job, and maintain(), called again and again, moves the phases on: opening to running,
 * after a loss to closing and waiting, then opening again. next_work_us() tells when to call it
 * next. With the native choice a PulseCapture does the recording and maintain() has nothing to do.
 */
#include "machines/desktop/audio_capture.h"

#include <algorithm>
#include <vector>

#include "machines/common/paced_feed.h"

namespace desktop {

namespace {

constexpr Uint16 period_samples = 512;
constexpr uint64_t job_poll_us = 50000;                          // how often a running job is looked at
constexpr uint64_t max_silence_samples = machine::capture_rate;  // caught up at most one second at a time

SDL_AudioDeviceID open_input(const char* name, int channels, SDL_AudioCallback callback, void* self) {
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = machine::capture_rate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(channels);
  want.samples = period_samples;
  want.callback = callback;
  want.userdata = self;
  SDL_AudioSpec have;
  // The final 0 allows no deviation from want, so SDL converts where needed and the callbacks can
  // rely on the format. The device starts paused; 0 means failure.
  return SDL_OpenAudioDevice(name, 1, &want, &have, 0);
}

}  // namespace

// What the worker's jobs and SDL's callbacks share with the program's thread;
// it outlives the capture while a job that never returns holds it.
struct AudioCapture::Shared {
  explicit Shared(std::function<uint64_t()> c)
      : clock(std::move(c)), joiner([this](const int16_t* mic, const int16_t* aux, std::size_t n) {
          // close() sets live_sink to null before the devices are closed; samples that still
          // arrive are dropped here.
          if (live_sink != nullptr) live_sink->deliver(mic, aux, n);
        }) {}

  static void mic_callback(void* self, Uint8* stream, int length) {
    auto* s = static_cast<Shared*>(self);
    std::lock_guard lock(s->mutex);
    s->real_buffer();
    // length is in bytes: 2 for a mono sample here, 4 for a stereo frame of the aux, where 2048
    // bytes are 512 frames.
    s->joiner.push_mic(reinterpret_cast<const int16_t*>(stream), static_cast<std::size_t>(length) / 2);
  }
  static void aux_callback(void* self, Uint8* stream, int length) {
    auto* s = static_cast<Shared*>(self);
    std::lock_guard lock(s->mutex);
    // Only the microphone calls real_buffer(), so an aux that runs alone does not hold off silence
    // or the loss check.
    s->joiner.push_aux(reinterpret_cast<const int16_t*>(stream), static_cast<std::size_t>(length) / 4);
  }
  // Under the mutex: a real buffer ends any silence.
  void real_buffer() {
    last_real_us = clock();
    if (filling) {
      filling = false;
      // Aux buffers may have gone in while silence was sent, so the joiner starts afresh with the
      // real sound.
      joiner.clear();
    }
  }

  // Jobs, on the worker.
  void open_job(const CaptureChoice& choice) {
    std::string error;
    bool ok = started || start_sdl_audio(error);
    started = ok;
    SDL_AudioDeviceID new_mic = 0, new_aux = 0;
    if (ok) {
      // A null name asks SDL for its default device.
      new_mic = open_input(choice.mic.empty() ? nullptr : choice.mic.c_str(), 1, &Shared::mic_callback, this);
      if (new_mic == 0) {
        error = SDL_GetError();
        ok = false;
      }
    }
    if (ok) {
      const std::string aux_name = aux_device_for(choice, list_audio_devices());
      // An aux that fails to open is no error: new_aux stays 0 and recording goes on with the
      // microphone alone.
      if (!aux_name.empty()) new_aux = open_input(aux_name.c_str(), 2, &Shared::aux_callback, this);
    }
    {
      // Published before the devices are unpaused, so the joiner knows whether there is an aux by
      // the time the first buffer arrives.
      std::lock_guard lock(mutex);
      mic = new_mic;
      aux = new_aux;
      joiner.clear();
      joiner.set_aux_present(aux != 0);
      opened_us = clock();
      open_ok = ok;
      open_error = error;
    }
    if (!ok) {
      stop_job();
      return;
    }
    SDL_PauseAudioDevice(mic, 0);
    if (aux != 0) SDL_PauseAudioDevice(aux, 0);
  }
  void stop_job() {
    SDL_AudioDeviceID old_mic, old_aux;
    {
      std::lock_guard lock(mutex);
      old_mic = mic;
      old_aux = aux;
    }
    // Closing waits for a running callback, so the lock is not held here.
    if (old_mic != 0) SDL_CloseAudioDevice(old_mic);
    if (old_aux != 0) SDL_CloseAudioDevice(old_aux);
    {
      std::lock_guard lock(mutex);
      mic = aux = 0;
      joiner.clear();
      joiner.set_aux_present(false);
    }
    if (started) stop_sdl_audio();
    started = false;
  }

  std::function<uint64_t()> clock;
  bool started = false;  // the worker's own

  std::mutex mutex;  // everything below
  common::InputJoiner joiner;
  machine::AudioSink* live_sink = nullptr;
  SDL_AudioDeviceID mic = 0;
  SDL_AudioDeviceID aux = 0;
  bool open_ok = false;
  std::string open_error;
  bool removed = false;
  uint64_t opened_us = 0;
  uint64_t last_real_us = 0;
  bool filling = false;  // silence goes out; the next real buffer ends it
  common::PacedFeed silence{period_samples, max_silence_samples};
};

AudioCapture::AudioCapture(std::function<uint64_t()> clock)
    : shared_(std::make_shared<Shared>(std::move(clock))) {}

AudioCapture::~AudioCapture() { close(); }

void AudioCapture::start_open(uint64_t now_us) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->removed = false;
    shared_->opened_us = now_us;
  }
  // The job holds its own reference to Shared and its own copy of the choice, so it does not
  // depend on this object still existing.
  std::shared_ptr<Shared> shared = shared_;
  const CaptureChoice choice = choice_;
  if (worker_.start([shared, choice] { shared->open_job(choice); })) phase_ = Phase::opening;
}

void AudioCapture::start_loss(uint64_t now_us) {
  std::shared_ptr<Shared> shared = shared_;
  if (worker_.start([shared] { shared->stop_job(); })) phase_ = Phase::closing;
  // Counted from the loss, not from the end of the closing job, so a slow close uses up part of
  // the wait.
  retry_at_us_ = now_us + retry_interval_us;
}

bool AudioCapture::open_native(machine::AudioSink* sink, std::string& error) {
  capture::Source mic, aux;
  // An empty name stands for the default source, and aux_off wins over a named aux.
  if (!capture::parse_source(choice_.mic.empty() ? "default" : choice_.mic, mic, error) ||
      !capture::parse_source(choice_.aux_off       ? "none"
                             : choice_.aux.empty() ? "default"
                                                   : choice_.aux,
                             aux, error))
    return false;
  // The sink is held as a bare pointer and has to stay valid until close() has stopped the
  // capture. sink_ stays null on this path, which is why other methods test native_.
  native_ = std::make_unique<capture::PulseCapture>(
      mic, aux, [sink](const int16_t* m, const int16_t* a, std::size_t n) { sink->deliver(m, a, n); });
  if (native_->start(error)) return true;
  native_.reset();
  return false;
}

bool AudioCapture::open(machine::AudioSink* sink, std::string& error) {
  // Ends an earlier capture first; this can set stuck_, which is tested below.
  close();
  if (choice_.native) return open_native(sink, error);
  if (stuck_) {
    error = "the audio system does not answer";
    return false;
  }
  const uint64_t now = shared_->clock();
  {
    std::lock_guard lock(shared_->mutex);
    shared_->live_sink = sink;
    // Lets silence fall due silence_after_us from now even if no real buffer ever comes.
    shared_->last_real_us = now;
    shared_->filling = false;
  }
  sink_ = sink;
  start_open(now);
  // A late answer is not a failure: phase_ stays at opening, and maintain() picks up the result.
  if (!worker_.wait_idle(open_deadline)) return true;  // silence until it answers
  phase_ = Phase::running;
  std::lock_guard lock(shared_->mutex);
  if (shared_->open_ok) return true;
  // A failure within the deadline goes to the caller and undoes the open; a later one is retried
  // by maintain().
  error = shared_->open_error;
  shared_->live_sink = nullptr;
  sink_ = nullptr;
  phase_ = Phase::idle;
  return false;
}

void AudioCapture::close() {
  if (native_ != nullptr) {
    native_->stop();
    native_.reset();
  }
  {
    // Callbacks push under this mutex, so from here on none of them finds the old sink, even if
    // the jobs below run out of time.
    std::lock_guard lock(shared_->mutex);
    shared_->live_sink = nullptr;
    shared_->filling = false;
  }
  // Taken before the resets below, which erase the signs that devices may be open.
  const bool was_open = sink_ != nullptr || phase_ != Phase::idle;
  sink_ = nullptr;
  phase_ = Phase::idle;
  retry_at_us_ = machine::forever;
  if (!was_open || stuck_) return;
  std::shared_ptr<Shared> shared = shared_;
  // First lets a job under way finish, then closes the devices, each step with its own deadline.
  // After a timeout no further job is started, and Shared lives on for as long as a job holds it.
  if (!worker_.wait_idle(close_deadline) || !worker_.run([shared] { shared->stop_job(); }, close_deadline))
    stuck_ = true;
}

void AudioCapture::on_device_event(const SDL_AudioDeviceEvent& event) {
  if (event.type != SDL_AUDIODEVICEREMOVED || event.iscapture == 0 || sink_ == nullptr) return;
  std::lock_guard lock(shared_->mutex);
  // An id of 0 means no device, so an event with 0 must not match an absent aux. The mark is acted
  // on by the next maintain().
  if (event.which != 0 && (event.which == shared_->mic || event.which == shared_->aux))
    shared_->removed = true;
}

bool AudioCapture::maintain(uint64_t now_us) {
  if (sink_ == nullptr || native_ != nullptr) return false;
  // The steps follow the order of the phases, so one call can go from closing through waiting to a
  // new open when the retry time has already passed.
  if (phase_ == Phase::opening && !worker_.busy()) {
    std::lock_guard lock(shared_->mutex);
    if (shared_->open_ok) {
      phase_ = Phase::running;
    } else {
      phase_ = Phase::waiting;
      retry_at_us_ = now_us + retry_interval_us;
    }
  }
  if (phase_ == Phase::closing && !worker_.busy()) phase_ = Phase::waiting;  // retry_at_us_ set by the loss
  if (phase_ == Phase::running) {
    bool lost = false;
    {
      std::lock_guard lock(shared_->mutex);
      // The later of the two, so a device just reopened gets the full lost_after_us to deliver
      // before it is given up.
      const uint64_t heard = std::max(shared_->last_real_us, shared_->opened_us);
      lost = shared_->removed || now_us >= heard + lost_after_us;
    }
    if (lost) start_loss(now_us);
  }
  if (phase_ == Phase::waiting && now_us >= retry_at_us_) start_open(now_us);
  // Runs in every phase, so the sink is served while devices are opening, closing or waiting.
  return deliver_silence(now_us);
}

bool AudioCapture::deliver_silence(uint64_t now_us) {
  // Room for one period of stereo aux; the mono microphone reads the first half of the same zeros.
  static const std::vector<int16_t> zeros(2 * period_samples, 0);
  std::lock_guard lock(shared_->mutex);
  Shared& s = *shared_;
  if (s.live_sink == nullptr || now_us < s.last_real_us + silence_after_us) return false;
  if (!s.filling) {
    s.filling = true;
    s.joiner.clear();
    // Starts at the moment silence fell due and not at now_us, so a late call also makes up the
    // time since then.
    s.silence.start(s.last_real_us + silence_after_us);
  }
  // A device may ignore block ends: silence goes out in periods as it is due.
  bool delivered = false;
  while (std::size_t n = s.silence.next(now_us, 0)) {
    s.live_sink->deliver(zeros.data(), zeros.data(), n);
    s.silence.sent(n);
    delivered = true;
  }
  return delivered;
}

uint64_t AudioCapture::next_work_us() const {
  if (native_ != nullptr) return shared_->clock() + retry_interval_us;  // deliveries wake the program
  if (sink_ == nullptr) return machine::forever;
  uint64_t next = machine::forever;
  if (phase_ == Phase::opening || phase_ == Phase::closing) next = shared_->clock() + job_poll_us;
  if (phase_ == Phase::waiting) next = std::min(next, retry_at_us_);
  std::lock_guard lock(shared_->mutex);
  const Shared& s = *shared_;
  // The same sum as the loss test in maintain(), so the program wakes just when that test can turn
  // true.
  if (phase_ == Phase::running) next = std::min(next, std::max(s.last_real_us, s.opened_us) + lost_after_us);
  if (!s.filling) {
    next = std::min(next, s.last_real_us + silence_after_us);
  } else {
    next = std::min(next, s.silence.block_end_us(period_samples));
  }
  return next;
}

}  // namespace desktop

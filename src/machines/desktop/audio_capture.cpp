#include "machines/desktop/audio_capture.h"

#include <cstring>

namespace desktop {

namespace {

constexpr int sample_rate = 22050;
constexpr Uint16 period_samples = 512;

SDL_AudioDeviceID open_input(const char* name, int channels, SDL_AudioCallback callback, void* self) {
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = sample_rate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(channels);
  want.samples = period_samples;
  want.callback = callback;
  want.userdata = self;
  SDL_AudioSpec have;
  return SDL_OpenAudioDevice(name, 1, &want, &have, 0);
}

std::string default_device_name(int capture) {
  char* name = nullptr;
  SDL_AudioSpec spec;
  if (SDL_GetDefaultAudioInfo(&name, &spec, capture) != 0 || name == nullptr) return {};
  std::string result = name;
  SDL_free(name);
  return result;
}

bool capture_device_listed(const std::string& name) {
  int count = SDL_GetNumAudioDevices(1);
  for (int i = 0; i < count; ++i) {
    const char* listed = SDL_GetAudioDeviceName(i, 1);
    if (listed != nullptr && name == listed) return true;
  }
  return false;
}

}  // namespace

std::string monitor_name_of(const std::string& output_name) {
  return output_name.empty() ? std::string() : "Monitor of " + output_name;
}

AudioCapture::AudioCapture()
    : joiner_([this](const int16_t* mic, const int16_t* aux, std::size_t n) {
        if (live_sink_ != nullptr) live_sink_->deliver(mic, aux, n);
      }) {}

AudioCapture::~AudioCapture() { close(); }

bool AudioCapture::open(machine::AudioSink* sink, std::string& error) {
  close();
  sink_ = sink;
  if (!open_devices(error)) {
    sink_ = nullptr;
    return false;
  }
  return true;
}

void AudioCapture::close() {
  close_devices();
  sink_ = nullptr;
  lost_ = false;
  retry_at_us_ = machine::forever;
  if (audio_started_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_started_ = false;
  }
}

bool AudioCapture::open_devices(std::string& error) {
  if (!audio_started_) {
    SDL_SetHint(SDL_HINT_AUDIO_INCLUDE_MONITORS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = SDL_GetError();
      return false;
    }
    audio_started_ = true;
    // Reopening after a loss stays with this driver rather than falling back to another.
    if (const char* driver = SDL_GetCurrentAudioDriver(); driver != nullptr)
      SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
  }
  mic_ = open_input(nullptr, 1, &AudioCapture::mic_callback, this);
  if (mic_ == 0) {
    error = SDL_GetError();
    return false;
  }
  // The aux input: the default output's monitor, unless the microphone is that monitor already.
  std::string monitor = monitor_name_of(default_device_name(0));
  if (!monitor.empty() && monitor != default_device_name(1) && capture_device_listed(monitor))
    aux_ = open_input(monitor.c_str(), 2, &AudioCapture::aux_callback, this);
  {
    std::lock_guard lock(mutex_);
    joiner_.clear();
    joiner_.set_aux_present(aux_ != 0);
    live_sink_ = sink_;
  }
  SDL_PauseAudioDevice(mic_, 0);
  if (aux_ != 0) SDL_PauseAudioDevice(aux_, 0);
  return true;
}

void AudioCapture::close_devices() {
  // Closing waits for a running callback, so the lock is not held here.
  if (mic_ != 0) SDL_CloseAudioDevice(mic_);
  if (aux_ != 0) SDL_CloseAudioDevice(aux_);
  mic_ = aux_ = 0;
  std::lock_guard lock(mutex_);
  live_sink_ = nullptr;
  joiner_.clear();
  joiner_.set_aux_present(false);
}

void AudioCapture::mic_callback(void* self, Uint8* stream, int length) {
  auto* capture = static_cast<AudioCapture*>(self);
  std::lock_guard lock(capture->mutex_);
  capture->joiner_.push_mic(reinterpret_cast<const int16_t*>(stream), static_cast<std::size_t>(length) / 2);
}

void AudioCapture::aux_callback(void* self, Uint8* stream, int length) {
  auto* capture = static_cast<AudioCapture*>(self);
  std::lock_guard lock(capture->mutex_);
  capture->joiner_.push_aux(reinterpret_cast<const int16_t*>(stream), static_cast<std::size_t>(length) / 4);
}

bool AudioCapture::device_stopped(SDL_AudioDeviceID device) const {
  return device != 0 && SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED;
}

void AudioCapture::on_device_event(const SDL_AudioDeviceEvent& event) {
  if (event.type != SDL_AUDIODEVICEREMOVED || event.iscapture == 0 || sink_ == nullptr) return;
  if (event.which == mic_ || event.which == aux_) retry_at_us_ = 0;  // maintain() takes it from here
}

void AudioCapture::lost(uint64_t now_us) {
  close_devices();
  if (audio_started_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_started_ = false;
  }
  lost_ = true;
  retry_at_us_ = now_us + retry_interval_us;
}

void AudioCapture::maintain(uint64_t now_us) {
  if (sink_ == nullptr) return;
  if (!lost_) {
    if (retry_at_us_ == 0 || device_stopped(mic_) || device_stopped(aux_)) lost(now_us);
    return;
  }
  if (now_us < retry_at_us_) return;
  std::string error;
  if (open_devices(error)) {
    lost_ = false;
    retry_at_us_ = machine::forever;
  } else {
    close_devices();
    if (audio_started_) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      audio_started_ = false;
    }
    retry_at_us_ = now_us + retry_interval_us;
  }
}

uint64_t AudioCapture::next_retry_us() const { return sink_ == nullptr ? machine::forever : retry_at_us_; }

}  // namespace desktop

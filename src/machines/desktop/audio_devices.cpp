/*
 * Picks an SDL audio driver, lists the capture devices it offers and works out which of them serve
 * as default Mic and Aux. A full query starts the subsystem, takes the list, corrects SDL's
 * defaults with the PulseAudio server's own names, and stops the subsystem again, all as one job
 * on a worker thread. The driver choice outlives that stop, because it is kept in an SDL hint.
 */
#include "machines/desktop/audio_devices.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "machines/desktop/audio_worker.h"
#include "machines/desktop/pulse_sources.h"

namespace desktop {

namespace {

constexpr const char* preferred_driver = "pulseaudio";
constexpr std::chrono::milliseconds pulse_deadline{1500};

std::string default_device_name(int capture) {
  char* name = nullptr;
  SDL_AudioSpec spec;
  if (SDL_GetDefaultAudioInfo(&name, &spec, capture) != 0 || name == nullptr) return {};
  std::string result = name;
  SDL_free(name);
  return result;
}

bool listed(const AudioDevices& devices, const std::string& name) {
  return std::find(devices.capture.begin(), devices.capture.end(), name) != devices.capture.end();
}

// SDL's PulseAudio driver names the defaults by their descriptions, which two
// devices can share: the server's names tell which of them is meant.
void name_defaults_by_the_server(AudioDevices& devices) {
  // Each early return leaves the defaults as SDL gave them, so a failed or mismatched server query
  // costs only the finer naming.
  PulseSources pulse;
  if (devices.driver != "pulseaudio" || !query_pulse_sources(pulse, pulse_deadline)) return;
  // Only when SDL lists just what the server does (no device came or went between).
  if (pulse.sources.size() != devices.capture.size()) return;
  for (const PulseSource& source : pulse.sources)
    if (!listed(devices, sdl_name_of(pulse.sources, source.name))) return;
  if (!pulse.default_source.empty()) devices.default_input = sdl_name_of(pulse.sources, pulse.default_source);
  if (!pulse.default_sink_monitor.empty())
    devices.default_output_monitor = sdl_name_of(pulse.sources, pulse.default_sink_monitor);
}

}  // namespace

// "Speakers" gives "Monitor of Speakers"; an empty name stays empty, so callers can still test for
// no monitor.
std::string monitor_name_of(const std::string& output_name) {
  return output_name.empty() ? std::string() : "Monitor of " + output_name;
}

std::string AudioDevices::default_monitor() const {
  return default_output_monitor.empty() ? monitor_name_of(default_output) : default_output_monitor;
}

bool start_sdl_audio(std::string& error) {
  SDL_SetHint(SDL_HINT_AUDIO_INCLUDE_MONITORS, "1");
  const char* asked = std::getenv("SDL_AUDIODRIVER");
  bool choose = (asked == nullptr || *asked == '\0') && SDL_GetHint(SDL_HINT_AUDIODRIVER) == nullptr;
  // SDL's PipeWire driver lists no monitors and can miss a restarted server;
  // its PulseAudio driver works with pipewire-pulse as well.
  if (choose) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, preferred_driver);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      // Without this reset the second attempt below would ask for the same driver again instead of
      // leaving the choice to SDL.
      SDL_ResetHint(SDL_HINT_AUDIODRIVER);
      choose = false;
    }
  }
  if (!choose && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    // SDL keeps its error text per thread, so it is copied here, on the thread that made the
    // failing call.
    error = SDL_GetError();
    return false;
  }
  // Restarting after a loss stays with this driver rather than falling back to another.
  if (const char* driver = SDL_GetCurrentAudioDriver(); driver != nullptr)
    SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
  return true;
}

void stop_sdl_audio() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

AudioDevices list_audio_devices() {
  AudioDevices devices;
  if (const char* driver = SDL_GetCurrentAudioDriver(); driver != nullptr) devices.driver = driver;
  // A negative count, SDL's answer when it cannot tell, simply skips the loop.
  int count = SDL_GetNumAudioDevices(1);
  for (int i = 0; i < count; ++i)
    if (const char* name = SDL_GetAudioDeviceName(i, 1); name != nullptr) devices.capture.push_back(name);
  devices.default_input = default_device_name(1);
  devices.default_output = default_device_name(0);
  // Needs the filled capture list, which it compares with the server's.
  name_defaults_by_the_server(devices);
  return devices;
}

// An explicit aux name is returned without checking that it is listed; only the default monitor
// must be. With Mic set to "Monitor of Speakers" and that also the default monitor, the result is
// empty.
std::string aux_device_for(const CaptureChoice& choice, const AudioDevices& devices) {
  if (choice.aux_off) return {};
  if (!choice.aux.empty()) return choice.aux;
  const std::string monitor = devices.default_monitor();
  const std::string mic = choice.mic.empty() ? devices.default_input : choice.mic;
  if (monitor.empty() || monitor == mic || !listed(devices, monitor)) return {};
  return monitor;
}

}  // namespace desktop

namespace desktop {

bool query_audio_devices(AudioDevices& devices, std::string& error) {
  struct Query {
    AudioDevices devices;
    std::string error;
    bool started = false;
  };
  // The job holds its own reference, so one that finishes after the deadline still writes to live
  // memory, and the caller's arguments stay untouched.
  auto query = std::make_shared<Query>();
  AudioWorker worker;
  const bool answered = worker.run(
      [query] {
        query->started = start_sdl_audio(query->error);
        if (!query->started) return;
        query->devices = list_audio_devices();
        stop_sdl_audio();
      },
      std::chrono::milliseconds(5000));
  if (!answered) {
    error = "the audio server does not answer";
    return false;
  }
  if (!query->started) {
    error = query->error;
    return false;
  }
  devices = query->devices;
  return true;
}

}  // namespace desktop

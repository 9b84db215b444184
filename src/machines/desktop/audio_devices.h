// SDL2's audio devices as the desktop machine uses them: starting the audio
// subsystem (the PulseAudio driver first unless SDL_AUDIODRIVER names one),
// the capture devices with the outputs' monitors, and the defaults.
// These calls may block while an audio server hangs: run them on an AudioWorker.
#pragma once

#include <string>
#include <vector>

namespace desktop {

// Which inputs to capture. Empty names mean the defaults: the default input
// as Mic, the default output's monitor as Aux.
struct CaptureChoice {
  std::string mic;
  std::string aux;
  bool aux_off = false;
  bool native = false;  // the sound server's own client (machines/capture) instead of SDL
};

struct AudioDevices {
  std::string driver;
  std::vector<std::string> capture;  // inputs and output monitors, as they are named to SDL
  std::string default_input;
  std::string default_output;
  // The default output's monitor as SDL names it, where the server tells
  // which it is; else the monitor is found by the output's name.
  std::string default_output_monitor;
  std::string default_monitor() const;
};

// The name SDL gives the monitor of an output device, by the audio server's convention.
std::string monitor_name_of(const std::string& output_name);

// SDL_InitSubSystem(SDL_INIT_AUDIO) the machine's way; false with SDL's reason.
// Once started, later starts stay with the same driver.
bool start_sdl_audio(std::string& error);
void stop_sdl_audio();

// What the started audio subsystem offers.
AudioDevices list_audio_devices();

// The Aux input that a choice names, given what is offered: empty for none.
// A default monitor that is the Mic input already gives none (no sound twice).
std::string aux_device_for(const CaptureChoice& choice, const AudioDevices& devices);

}  // namespace desktop

namespace desktop {

// Starts SDL's audio on a worker thread, lists what it offers and stops it
// again. False with a reason, also when the audio server does not answer in time.
bool query_audio_devices(AudioDevices& devices, std::string& error);

}  // namespace desktop

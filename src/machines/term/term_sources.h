// What tormeld-term's --mic and --aux name: a generator or a sound file,
// rendered by the machine, or a live source of the sound server (a device by
// name or description, default, monitor, app:NAME), as tormeld takes them.
#pragma once

#include <memory>
#include <string>

#include "machines/term/live_sound.h"
#include "machines/term/term_machine.h"

namespace term {

enum class SourceKind {
  rendered,  // a generator or a sound file
  silence,   // none
  live,      // the sound server's
};

// How a source's text is read, first match wins: a generator's name; a file
// that exists; a text that names a file (it holds a slash or ends in a sound
// file's extension); none; anything else is live.
SourceKind kind_of_source(const std::string& text);

struct TermSound {
  SampleSource mic;  // the rendered inputs (empty: silence)
  SampleSource aux;
  std::shared_ptr<LiveSound> live;  // set when an input is live
};

// The inputs as the options name them (an empty text: silence); a mic that
// was not given is silent when aux is live. False with a one-line reason.
bool make_term_sound(const std::string& mic, bool mic_given, const std::string& aux, TermSound& out,
                     std::string& error);

}  // namespace term

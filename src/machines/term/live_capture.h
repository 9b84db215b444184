// tormeld-term's live sources through the sound server's own client, where
// the build has it (libpulse); without it every call refuses.
#pragma once

#include <memory>
#include <string>

#include "machines/term/live_sound.h"
#include "machines/term/term_machine.h"

namespace term {

bool live_capture_built();

// Live sound recording mic and aux (a source as tormeld's --mic and --aux
// take it; "none" for an input rendered here), with the rendered inputs in
// place of theirs. A device that the server, when it answers, does not list
// gives nullptr and the reason; a server that does not answer gives silence
// until it does.
std::shared_ptr<LiveSound> make_live_capture(const std::string& mic, SampleSource mic_rendered,
                                             const std::string& aux, SampleSource aux_rendered,
                                             std::string& error);

// The --list-devices text; false with a reason when no server answers.
bool live_device_list(std::string& text, std::string& error);

}  // namespace term

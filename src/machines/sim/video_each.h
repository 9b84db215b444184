// tormeld-sim --video-each DIR FILE...: each sound file rendered to
// DIR/<name>.<type> by a tormeld-sim run of its own, several at once.
#pragma once

#include <string>

#include "machines/sim/options.h"

namespace sim {

// Checks the request; false with a one-line reason (nothing is started then).
bool check_video_each(const Options& options, std::string& error);
// Runs them, at most as many at once as there are cores; prints each failed
// run's messages and a summary line on standard error. The exit status: 0
// when every video was written, 1 when any failed.
int run_video_each(const Options& options);

}  // namespace sim

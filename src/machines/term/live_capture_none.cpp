// Built where libpulse is not: no live sources.
#include "machines/term/live_capture.h"

namespace term {

bool live_capture_built() { return false; }

// Refuses whatever the sources are, even "none" for both, so callers need only handle nullptr and
// pass on the reason.
std::shared_ptr<LiveSound> make_live_capture(const std::string&, SampleSource, const std::string&,
                                             SampleSource, std::string& error) {
  error = "this tormeld-term has no live capture";
  return nullptr;
}

// Leaves the text argument untouched.
bool live_device_list(std::string&, std::string& error) {
  error = "this tormeld-term has no live capture (built without libpulse)";
  return false;
}

}  // namespace term

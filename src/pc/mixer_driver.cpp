// The mixer calls of the kit, bound to the card's resident mixer driver.
#include <atomic>

#include "pc/mixer.h"
#include "pc/pclog.h"
#include "pc/soundkit.h"

namespace pc::mixer {
namespace {
std::atomic<bool> driver_present{true};
// Set by MVInitMixerCode when a driver is present; while it is false, reads answer 0 and writes
// change nothing.
std::atomic<bool> bound{false};
}  // namespace

void reset_driver() {
  driver_present.store(true);
  bound.store(false);
}
}  // namespace pc::mixer

namespace pc::kit {
// Taking the driver away also unbinds the calls. Bringing it back does not bind them again, so
// MVInitMixerCode has to be called once more.
void set_mixer_driver(bool present) {
  mixer::driver_present.store(present);
  if (!present) mixer::bound.store(false);
}
}  // namespace pc::kit

int MVInitMixerCode(int) {
  pc::mixer::bound.store(pc::mixer::driver_present.load());
  pc::log_line("mixer init%s", pc::mixer::bound.load() ? "" : " (no mixer driver)");
  // 0 means bound, 1 means there was no driver to bind to.
  return pc::mixer::bound.load() ? 0 : 1;
}

int cMVGetMixerFunction(int a, int b) {
  int level = pc::mixer::bound.load() ? pc::mixer::level(a, b) : 0;
  pc::log_line("mixer get %d %d -> %d", a, b, level);
  return level;
}

int cMVSetMixerFunction(int level, int a, int b) {
  // Logged before the bound check, so a request that has no effect still appears, with the level
  // as asked and not as clamped.
  pc::log_line("mixer set %d %d %d", a, b, level);
  if (!pc::mixer::bound.load()) return 0;
  pc::mixer::set_level(a, b, level);
  return 0;
}

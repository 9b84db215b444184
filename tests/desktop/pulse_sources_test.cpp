/*
 * Checks the device names that sdl_name_of builds for Pulse sources, above all when several
 * sources share one description.
 */
#include "machines/desktop/pulse_sources.h"

#include <gtest/gtest.h>

namespace {

using desktop::PulseSource;

// SDL numbers equal descriptions in the order the server lists them.
TEST(PulseSources, NamesEachSourceAsSdlDoes) {
  // The microphone sits between the twins, so the number must count equal descriptions and not
  // list positions: b.monitor is fourth here but becomes "(2)".
  const std::vector<PulseSource> sources = {
      {"quiet.monitor", "Monitor of Quiet"}, {"a.monitor", "Monitor of Twin"}, {"mic", "Built-in Mic"},
      {"b.monitor", "Monitor of Twin"},      {"c.monitor", "Monitor of Twin"},
  };
  const std::pair<const char*, const char*> cases[] = {
      {"quiet.monitor", "Monitor of Quiet"},
      {"a.monitor", "Monitor of Twin"},
      {"b.monitor", "Monitor of Twin (2)"},
      {"c.monitor", "Monitor of Twin (3)"},
      {"mic", "Built-in Mic"},
      {"gone.monitor", ""},
  };
  for (const auto& [name, sdl] : cases) EXPECT_EQ(desktop::sdl_name_of(sources, name), sdl) << name;
}

}  // namespace

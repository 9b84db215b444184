#include "contract/machines.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "support/script_machine.h"
#ifdef TORMELD_CONTRACT_SIM
#include "machines/sim/sim_machine.h"
#endif
#ifdef TORMELD_CONTRACT_DESKTOP
#include "machines/desktop/desktop_machine.h"
#endif

namespace contract {

#ifdef TORMELD_CONTRACT_SIM
std::unique_ptr<machine::Machine> SimMachine::make(const Setup& setup, std::string&) {
  sim::SimSetup sim_setup;
  if (setup.key_at_1ms != 0) {
    sim::ScriptEvent key;
    key.when = sim::ScriptEvent::When::time;
    key.at = 1'000;
    key.input.kind = machine::Event::Kind::key;
    key.input.key = setup.key_at_1ms;
    sim_setup.script.push_back(key);
  }
  return std::make_unique<sim::SimMachine>(std::move(sim_setup));
}
#endif

std::unique_ptr<machine::Machine> ScriptMachine::make(const Setup& setup, std::string&) {
  auto m = std::make_unique<testing_support::ScriptMachine>();
  if (setup.key_at_1ms != 0) m->key_at(setup.key_at_1ms, 1'000);
  return m;
}

#ifdef TORMELD_CONTRACT_DESKTOP
std::unique_ptr<machine::Machine> DesktopMachine::make(const Setup&, std::string& error) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // A terminal on standard input would be a key source.
  int null = open("/dev/null", O_RDONLY);
  if (null >= 0) {
    dup2(null, STDIN_FILENO);
    close(null);
  }
  return desktop::DesktopMachine::create(error);
}
#endif

}  // namespace contract

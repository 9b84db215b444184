/*
 * Runs a call that may throw pc::ProgramExit and collects its status and output, console text
 * before captured stdout.
 */
#include "analysis_fixture.h"

#include "pc/console.h"
#include "pc/runtime.h"

namespace analysis_test {

Ending run_until_exit(const std::function<void()>& call) {
  Ending ending;
  pc::set_console_sink([&](std::string_view s) { ending.text += s; });
  testing::internal::CaptureStdout();
  try {
    call();
  } catch (const pc::ProgramExit& exit) {
    ending.status = exit.status;
  }
  ending.text += testing::internal::GetCapturedStdout();
  // The sink refers to the local ending, so it must go before the return.
  pc::set_console_sink(nullptr);
  return ending;
}

}  // namespace analysis_test

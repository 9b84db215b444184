/*
 * Holds one list for the whole process; each call to set_run_settings replaces all of it.
 */
#include "pc/run_settings.h"

namespace pc {

namespace {
std::vector<std::string>& lines() {
  static std::vector<std::string> given;
  return given;
}
}  // namespace

void set_run_settings(std::vector<std::string> given) { lines() = std::move(given); }

const std::vector<std::string>& run_settings() { return lines(); }

}  // namespace pc

/*
 * Finds the sound-reader library, loads it, checks its version and returns the reader it offers.
 * The search runs once per process: the outcome, good or bad, stays in static variables that later
 * calls return. A build without a reader directory just reports that.
 */
#include "machines/sources/reader_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace sources {

ExtraReader load_reader_module(std::string& why) {
#ifdef TORMELD_SOUND_READER_DIR
  static ExtraReader loaded = nullptr;
  static std::string reason;
  static bool tried = false;
  if (tried) {
    why = reason;
    return loaded;
  }
  // Set before the search, so a failure is remembered as well and not tried again.
  tried = true;
  reason = std::string(reader_module_file) + " not found";
  std::error_code ec;
  // The program's own folder, through /proc/self/exe: never the environment.
  const std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  std::vector<std::filesystem::path> places;
  // Joining with an absolute TORMELD_SOUND_READER_DIR drops dir, while a relative one is taken
  // from dir.
  if (!ec && !dir.empty())
    places = {dir / reader_module_file, dir / TORMELD_SOUND_READER_DIR / reader_module_file};
  for (const auto& place : places) {
    // A missing file leaves reason as it was, so a load error from the first place survives when
    // the second has no file.
    if (!std::filesystem::is_regular_file(place, ec)) continue;
    void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* text = ::dlerror();
      reason = text != nullptr ? text : place.string() + " cannot be loaded";
      continue;
    }
    using Entry = const ReaderModule* (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(handle, reader_module_entry));
    const ReaderModule* module = entry != nullptr ? entry() : nullptr;
    if (module == nullptr || module->version != reader_module_version) {
      reason = place.string() + " is not this program's sound reader";
      ::dlclose(handle);
      continue;
    }
    loaded = module->open;  // stays loaded for the run
    reason.clear();
    break;
  }
  why = reason;
  return loaded;
#else
  why = "built without FFmpeg";
  return nullptr;
#endif
}

}  // namespace sources

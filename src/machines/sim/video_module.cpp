/*
 * Finds and loads the shared library that holds the video code, looking beside the running program
 * and then in installed_dir, taken relative to the program's folder. A library is accepted only
 * when its entry function returns a table of the expected version. The first accepted table is
 * kept in a static, so later calls return it without searching again.
 */
#include "machines/sim/video_module.h"

#include <dlfcn.h>

#include <system_error>
#include <vector>

namespace sim {

namespace {

std::filesystem::path program_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace

const VideoModule* load_video_module(const std::string& installed_dir, std::string& error) {
  static const VideoModule* loaded = nullptr;
  if (loaded != nullptr) return loaded;
  std::vector<std::filesystem::path> places;
  if (auto dir = program_dir(); !dir.empty()) {
    places.push_back(dir / video_module_file);  // the build folder
    places.push_back(dir / installed_dir / video_module_file);
  }
  std::string reason = "not found";
  for (const auto& place : places) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(place, ec)) continue;
    void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      reason = why != nullptr ? why : "cannot be loaded";
      continue;
    }
    using Entry = const VideoModule* (*)();
    // A library without the symbol gives a null entry and is turned down like one of another
    // version, and the next place is tried.
    auto entry = reinterpret_cast<Entry>(::dlsym(handle, video_module_entry));
    const VideoModule* module = entry != nullptr ? entry() : nullptr;
    if (module == nullptr || module->version != video_module_version) {
      reason = place.string() + " is not this program's video module";
      ::dlclose(handle);
      continue;
    }
    loaded = module;  // stays loaded for the run
    return loaded;
  }
  error =
      "--video: the video module " + std::string(video_module_file) + " cannot be loaded (" + reason + ")";
  return nullptr;
}

}  // namespace sim

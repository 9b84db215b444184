// Files a run reads and writes, checked before anything is written so that no
// output overwrites an input or another output.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sim {

struct RunFile {
  std::string role;  // "--trace", "--mic", "script.txt:4: shot", ...
  std::filesystem::path path;
  bool output = false;
  bool repeatable = false;  // shots: a later one may replace an earlier one of its kind
};

// False with a one-line reason when an output is the same file as an input or
// as another output: the same device and inode where the file exists, the same
// resolved path where it does not. Only regular files (and files still to be
// made) are compared: devices such as /dev/null may serve several outputs.
bool check_distinct(const std::vector<RunFile>& files, std::string& error);

// A path named on the command line, taken from the folder the run started in.
std::filesystem::path absolute_from(const std::filesystem::path& start_dir, const std::string& file);

}  // namespace sim

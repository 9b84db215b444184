// Whole runs of the built tormeld-sim in a scratch working directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

struct SimResult {
  int status = -1;  // exit status
  std::string out;  // standard output
  std::string err;  // standard error
};

// A fresh temporary directory, removed when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  void write(const std::string& name, const std::string& text) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// Runs PROGRAM with the arguments (standard input empty), in the folder CWD
// when one is given, and waits for it.
SimResult run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& cwd = {});
// Runs the built tormeld-sim.
SimResult run_sim(const std::vector<std::string>& args);
// Every name below `dir`, as paths relative to it.
std::set<std::string> names_in(const std::filesystem::path& dir);
// The whole content of a file, empty when it is missing.
std::string slurp(const std::filesystem::path& file);
std::filesystem::path sim_path();

// The fourteen lines of a settings file written from the defaults, with one key changed.
std::string default_settings(const std::string& key = "", int value = 0);

// A 16-bit PCM WAV file of interleaved samples.
void write_wav(const std::filesystem::path& file, const std::vector<int16_t>& samples, int rate,
               int channels);

// Lines of a JSON Lines trace.
std::vector<std::string> lines_of(const std::string& text);
// The integer array field `name` of one JSON object line ("bands": [..]).
std::vector<int> int_array(const std::string& json_line, const std::string& name);
// The integer field `name` of one JSON object line.
long int_field(const std::string& json_line, const std::string& name);

}  // namespace testing_support

/*
 * Runs a program as a child process and returns its exit status and both output streams, with
 * helpers to prepare its input and read its results. run_sim passes through run_program, which
 * redirects the child's output into a ScratchDir of its own and slurps the files before that
 * directory goes. The rest builds settings text and WAV files and picks lines, integers and
 * integer arrays out of a JSON Lines trace by plain text search, without a JSON parser.
 */
#include "support/sim_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "tormeld-test-XXXXXX").string();
  // mkdtemp overwrites the six X in place, so it needs a writable buffer, and the path may be
  // taken only afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // The error_code overload reports a failed removal instead of throwing, since an exception
  // leaving a destructor would end the test program.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void ScratchDir::write(const std::string& name, const std::string& text) const {
  std::ofstream(path_ / name, std::ios::binary) << text;
}

std::string ScratchDir::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool ScratchDir::exists(const std::string& name) const { return fs::exists(path_ / name); }

fs::path sim_path() { return fs::path(TORMELD_BUILD_DIR) / "tormeld-sim"; }

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  // Directories are listed as well as files, so a file a/b gives both "a" and "a/b".
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    names.insert(fs::relative(entry.path(), dir).string());
  return names;
}

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

SimResult run_sim(const std::vector<std::string>& args) { return run_program(sim_path(), args); }

SimResult run_program(const fs::path& program_path, const std::vector<std::string>& args,
                      const fs::path& cwd) {
  // Output goes to files rather than pipes, so the child cannot block on a full pipe while the
  // parent sits in waitpid.
  ScratchDir capture;
  fs::path out = capture / "stdout", err = capture / "stderr";
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    std::vector<char*> argv;
    std::string program = program_path.string();
    argv.push_back(program.data());
    // The copies are complete before any pointer into them is taken; growing the vector later
    // could move the strings and leave argv dangling.
    std::vector<std::string> copies(args);
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The folder changes before execv, so a relative program path is looked up from cwd. Any
    // failure here leaves with 127, the shell's status for a command that could not be run, and
    // _exit skips the exit handlers inherited from the test process.
    if ((!cwd.empty() && chdir(cwd.c_str()) != 0) || !freopen("/dev/null", "r", stdin) ||
        !freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr))
      _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  SimResult result;
  // A child ended by a signal reports 128 plus its number, as shells do: signal 11 gives 139.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = slurp(out);
  result.err = slurp(err);
  return result;
}

std::string default_settings(const std::string& key, int value) {
  const std::pair<const char*, int> lines[] = {{"Graph type", 1},  {"Scale", 1},
                                               {"Auxvol", 100},    {"Micvol", 100},
                                               {"Window", 1},      {"Barcolor", 0},
                                               {"Peekcolor", 9},   {"Gridcolor", 1},
                                               {"Label color", 9}, {"Disco lights ON/OFF", 0},
                                               {"Flash type", 0},  {"Grid depth", 10},
                                               {"Grid type", 1},   {"Spectrum range", 1}};
  std::string text;
  // A key that matches none of the names changes nothing; "Scale" with 3 gives the line "Scale: 3"
  // and leaves the others at their defaults.
  for (auto [name, standard] : lines)
    text += std::string(name) + ": " + std::to_string(key == name ? value : standard) + "\n";
  return text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// The quotes are part of the search, so "bands" does not match inside a longer name. A missing
// field and an empty array both give an empty vector; stoi skips the blank after a comma, so [3,
// 14] gives 3 and 14.
std::vector<int> int_array(const std::string& json_line, const std::string& name) {
  std::vector<int> values;
  std::string key = "\"" + name + "\":";
  size_t at = json_line.find(key);
  if (at == std::string::npos) return values;
  at = json_line.find('[', at);
  size_t end = json_line.find(']', at);
  std::istringstream in(json_line.substr(at + 1, end - at - 1));
  for (std::string item; std::getline(in, item, ',');) values.push_back(std::stoi(item));
  return values;
}

// stol stops at the comma or brace after the number. A missing field gives -1, the same as a
// stored -1.
long int_field(const std::string& json_line, const std::string& name) {
  std::string key = "\"" + name + "\":";
  size_t at = json_line.find(key);
  if (at == std::string::npos) return -1;
  return std::stol(json_line.substr(at + key.size()));
}

// A 16-bit WAV of interleaved samples.
void write_wav(const std::filesystem::path& file, const std::vector<int16_t>& samples, int rate,
               int channels) {
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk and 8 of the
  // data header make 36, plus the samples.
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  // Bytes per second: 44100 Hz stereo gives 44100 * 2 * 2 = 176400, with 4 bytes per frame in the
  // next field.
  u32(static_cast<uint32_t>(rate * channels * 2));
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  out.write("data", 4);
  u32(bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

}  // namespace testing_support

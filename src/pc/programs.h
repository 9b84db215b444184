// Child programs. The only ones on this PC are the self-displaying pictures
// "kvimo1.dat" and "kvimo2.dat", which show themselves on the same screen with
// the viewer's switches /Wnn (hold nn seconds), /KEY (a key ends the hold
// early, not consumed), /FAD (fade in and out) and /DIS (stay in graphics mode).
#pragma once

#include <string>
#include <vector>

constexpr int P_WAIT = 0;

// Runs a child program and waits for it; the argument list ends with nullptr.
// Returns the child's exit status, or -1 when the program cannot be found.
int spawnl(int mode, const char* path, const char* arg0, ...);

namespace pc {
// Folders searched, in order, after the working directory; the app sets them
// from what its computer offers. None until then.
void set_program_dirs(std::vector<std::string> dirs);
}  // namespace pc

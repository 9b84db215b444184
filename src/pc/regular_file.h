// Opening a file for reading only when it is a regular file.
#pragma once

#include <cstdio>

namespace pc {

// `path` (or the file a link names) opened for reading as text; nullptr when
// it cannot be opened or is not a regular file (a folder, a FIFO, a device),
// without waiting for a FIFO's writer.
std::FILE* open_regular_file(const char* path);

}  // namespace pc

// Replacing a file so that it is never seen empty or half-written.
#pragma once

#include <string>
#include <string_view>

namespace pc {

// Writes `text` to a new temporary file beside the file (created afresh with a
// unique name, never an existing file or link), flushes it to the disk and
// renames it over `path`. False on any failure; the temporary file is then
// removed and `path` is left as it was.
// - A symbolic link at `path` is followed (through every link of a chain, a
//   dangling one too): the file it names is replaced or created, the link kept.
// - What is there must be a regular file that the user may open for writing;
//   anything else (a folder, a FIFO, a device, a file without write permission)
//   is left alone and the result is false.
// - The new file takes the old one's permission bits (and, for root, its owner);
//   a first file gets the usual permissions for a new file (the umask).
bool replace_file(const std::string& path, std::string_view text);

}  // namespace pc

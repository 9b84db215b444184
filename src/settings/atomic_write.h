// Replacing a file so that it is never seen empty or half-written.
#pragma once

#include <string>
#include <string_view>

namespace settings {

// Writes `text` to "<path>.tmp", flushes it to the disk and renames it over
// `path`. False on any failure; the temporary file is then removed and `path`
// is left as it was. When `path` is a symbolic link, the file it names is
// replaced (its temporary file beside it) and the link is kept.
bool replace_file(const std::string& path, std::string_view text);

}  // namespace settings

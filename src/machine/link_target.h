// Where a chain of symbolic links ends.
#pragma once

#include <filesystem>
#include <optional>

namespace machine {

// The file a path names after following every symbolic link, whether that
// file exists or not; nothing when the chain loops or cannot be read.
std::optional<std::filesystem::path> link_target(const std::filesystem::path& path);

}  // namespace machine

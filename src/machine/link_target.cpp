/*
 * Walks the chain by hand, one link each round, so that a last name with no file behind it is
 * still an answer.
 */
#include "machine/link_target.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace machine {

namespace {
constexpr int max_link_hops = 40;  // as the kernel allows
}

std::optional<std::filesystem::path> link_target(const std::filesystem::path& path) {
  std::filesystem::path at = path;
  for (int hop = 0; hop < max_link_hops; ++hop) {
    struct stat info = {};
    if (::lstat(at.c_str(), &info) != 0) return errno == ENOENT ? std::optional(at) : std::nullopt;
    if (!S_ISLNK(info.st_mode)) return at;
    std::error_code error;
    const std::filesystem::path next = std::filesystem::read_symlink(at, error);
    if (error) return std::nullopt;
    // A relative target counts from the link's own directory: /a/b pointing to c gives /a/c.
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return std::nullopt;
}

}  // namespace machine

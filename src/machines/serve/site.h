// The live page's files, built into the program.
#pragma once

#include <string_view>

namespace serve {

struct SiteFile {
  std::string_view path;  // as requested, e.g. "/live.js"
  std::string_view type;
  std::string_view body;
};

// The file served at `path`, or null: only these exist.
const SiteFile* site_file(std::string_view path);

}  // namespace serve

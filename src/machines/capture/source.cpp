/*
 * Parses the text that names an input and matches it against what the server lists. Device text is
 * kept as typed and resolved later by find_source, while application names are compared by
 * app_matches.
 */
#include "machines/capture/source.h"

#include <algorithm>

namespace capture {

namespace {

// Changes A to Z only, whatever the locale, so the bytes of UTF-8 names stay as they are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(const std::string& a, const std::string& b) {
  // The size check must come first: std::equal reads as many characters from b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

bool parse_source(const std::string& text, Source& out, std::string& error) {
  if (text.empty()) {
    error = "needs a source";
    return false;
  }
  // Clears a name left from an earlier parse. A bare "app:" fails after this point, so out has
  // changed by then.
  out = Source{};
  if (text == "default") {
    out.kind = Source::Kind::standard;
  } else if (text == "monitor") {
    out.kind = Source::Kind::monitor;
  } else if (text == "none") {
    out.kind = Source::Kind::none;
  } else if (text.rfind("app:", 0) == 0) {
    out.kind = Source::Kind::app;
    out.name = text.substr(4);
    if (out.name.empty()) {
      error = "app: needs an application's name";
      return false;
    }
  } else {
    out.kind = Source::Kind::device;
    out.name = text;
  }
  return true;
}

std::string listed_name(const std::vector<ServerSource>& sources, std::size_t index) {
  const std::string& description = sources[index].description;
  const auto earlier = std::count_if(sources.begin(), sources.begin() + static_cast<std::ptrdiff_t>(index),
                                     [&](const ServerSource& s) { return s.description == description; });
  // Of three sources described "USB Mic", index 2 has two earlier equals and becomes "USB Mic
  // (3)". index must be within the list.
  return earlier == 0 ? description : description + " (" + std::to_string(earlier + 1) + ")";
}

// Server names are tried over the whole list first, so a description that equals another source's
// server name cannot win.
std::string find_source(const std::vector<ServerSource>& sources, const std::string& wanted) {
  for (const ServerSource& s : sources)
    if (s.name == wanted) return s.name;
  for (std::size_t i = 0; i < sources.size(); ++i)
    if (listed_name(sources, i) == wanted) return sources[i].name;
  return {};
}

bool app_matches(const std::string& pattern, const std::string& app_name, const std::string& binary) {
  return (!app_name.empty() && same_ignoring_case(pattern, app_name)) ||
         (!binary.empty() && same_ignoring_case(pattern, binary));
}

}  // namespace capture

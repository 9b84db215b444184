# Writes OUT: the files of SITE (and the bars example, EXAMPLE) as byte arrays
# and the table site.h reads.
set(code "// Made by embed_site.cmake from the site folder.\n#include \"machines/serve/site.h\"\n\nnamespace serve {\nnamespace {\n")
set(table "")
set(n 0)
foreach(entry "live.html|/|text/html\; charset=utf-8" "live.html|/overlay|text/html\; charset=utf-8"
              "live.js|/live.js|text/javascript\; charset=utf-8"
              "${EXAMPLE}|/examples/bars.html|text/html\; charset=utf-8")
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 path)
  list(GET parts 2 type)
  if(NOT IS_ABSOLUTE "${name}")
    set(name ${SITE}/${name})
  endif()
  file(READ ${name} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND code "const unsigned char file${n}[] = {${bytes}0};\n")
  string(APPEND table "    {\"${path}\", \"${type}\", {reinterpret_cast<const char*>(file${n}), ${size}}},\n")
  math(EXPR n "${n} + 1")
endforeach()
string(APPEND code "const SiteFile files[] = {\n${table}};\n}  // namespace\n\n"
  "const SiteFile* site_file(std::string_view path) {\n"
  "  for (const SiteFile& f : files)\n    if (f.path == path) return &f;\n  return nullptr;\n}\n\n}  // namespace serve\n")
file(WRITE ${OUT}.tmp "${code}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)

#include "machines/term/terminfo.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace terminfo {

int colours(const char* term_name) {
  if (term_name == nullptr || *term_name == '\0') return -1;
  int status = 0;
  // Looks the entry up without writing to any terminal.
  if (setupterm(term_name, STDERR_FILENO, &status) != OK) return -1;
  int count = tigetnum(const_cast<char*>("colors"));
  del_curterm(cur_term);
  return count;
}

}  // namespace terminfo

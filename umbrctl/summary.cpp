// The one line a write command prints when a person is watching: on a
// terminal, or with -v. Scripts and cron get silence on success.
#include <unistd.h>

#include <cstdio>

#include "ctl.h"

tally tallied;
bool verbose;

void summary(const char *what) {
  if (quiet || !(verbose || isatty(2))) return;
  const tally &t = tallied;
  std::string s = std::to_string(t.written) + (t.written == 1 ? " file " : " files ") + what;
  if (t.created) s += " (" + std::to_string(t.created) + " created)";
  if (t.same) s += ", " + std::to_string(t.same) + " left as " + (t.same == 1 ? "it was" : "they were");
  std::fprintf(stderr, "umbrctl: %s\n", s.c_str());
}

// The one line a write command prints when a person is watching: on a
// terminal, or with -v. Scripts and cron get silence on success.
#include <unistd.h>

#include <cstdio>

#include "ctl.h"

TALLY TALLIED;
bool VERBOSE;

void SUMMARY(const char *what) {
  if (QUIET || !(VERBOSE || isatty(2))) return;
  const TALLY &t = TALLIED;
  std::string s = std::to_string(t.WRITTEN) + (t.WRITTEN == 1 ? " file " : " files ") + what;
  if (t.CREATED) s += " (" + std::to_string(t.CREATED) + " created)";
  if (t.SAME) s += ", " + std::to_string(t.SAME) + " left as " + (t.SAME == 1 ? "it was" : "they were");
  std::fprintf(stderr, "umbrctl: %s\n", s.c_str());
}

// The reset's file set: see resetset.h.
#include "resetset.h"

#include <sys/stat.h>

#include <cstring>

#include "match.h"

const char *const reset_fixed[6] = {"users.dat", "users.idx", "email.jdt", "email.jdx", "email.jhr", "email.jlr"};
const char *const reset_patterns[3] = {"*.nws", "*.npl", "cities?.dat"};

// A link counts by what it names; any other entry qualifies as listed, so
// only links (and entries of unknown type) cost a stat.
bool reset_qualifies(int dirfd, const dirent *e, const char *pattern) {
  if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..") || !match(pattern, e->d_name)) return false;
  struct stat st;
  bool link = e->d_type == DT_LNK || e->d_type == DT_UNKNOWN;
  return !link || fstatat(dirfd, e->d_name, &st, 0) == 0;
}

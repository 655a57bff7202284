#include "doordir.h"

#include <sys/stat.h>

#include <string>

// "/." makes a file of that name fail, and a link to a directory pass.
bool FDIREXISTS(std::string_view dir, struct stat &st) {
  if (dir.find('\0') != std::string_view::npos) return false;  // no such name can exist
  std::string d(dir);
  while (!d.empty() && d.back() == '/') d.pop_back();
  d += "/.";
  return stat(d.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FDIREXISTS(std::string_view dir) {
  struct stat st;
  return FDIREXISTS(dir, st);
}

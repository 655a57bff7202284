#include "doorpath.h"

#include "mudvar.h"

bool DOORPATH(std::string &path) {
  bool slash = !path.empty() && path.back() == '/';
  if (path.size() + (slash ? 0 : 1) > sizeof(TCONFIGREC::PATH) - 1) return false;
  if (!slash) path += '/';
  return true;
}

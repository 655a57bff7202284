#include "doorpath.h"

#include "mudvar.h"

DOORPATHRULE DOORPATH(std::string &path) {
  for (char c : path)
    if (static_cast<unsigned char>(c) >= 0x80) return DP_NOTASCII;
  bool slash = !path.empty() && path.back() == '/';
  if (path.size() + (slash ? 0 : 1) > sizeof(TCONFIGREC::PATH) - 1) return DP_LONG;
  if (!slash) path += '/';
  return DP_OK;
}

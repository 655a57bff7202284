/*
 * Tests a door path's bytes and length before changing it.
 */
#include "doorpath.h"

#include "mudvar.h"

door_path_rule door_path(std::string &path) {
  for (char c : path)
    if (static_cast<unsigned char>(c) >= 0x80) return door_path_rule::not_ascii;
  bool slash = !path.empty() && path.back() == '/';
  // The capacity is 40: 39 characters fit without a closing slash, 40 with one.
  if (path.size() + (slash ? 0 : 1) > sizeof(TCONFIGREC::PATH) - 1) return door_path_rule::too_long;
  if (!slash) path += '/';
  return door_path_rule::ok;
}

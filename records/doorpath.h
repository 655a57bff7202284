// The door file path of a node: the game appends the door file's name to it.
#pragma once
#include <string>

// Why a path is refused, or DP_OK.
// - DP_LONG: the path and its "/" do not fit in the record's 40
//   characters; cut, the game would look for "/srv/bbs/node1door.sys".
// - DP_NOTASCII: a byte above 127. A path is the file system's bytes, and
//   the record's texts are code page 437: "café" typed on a UTF-8 terminal
//   would name another directory than the one that exists.
enum class DOORPATHRULE { DP_OK, DP_LONG, DP_NOTASCII };
using enum DOORPATHRULE;
// Gives the path its closing "/"; when refused, the path is left alone.
DOORPATHRULE DOORPATH(std::string &path);

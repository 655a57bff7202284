// The door file path of a node: the game appends the door file's name to it.
#pragma once
#include <string>

// Why a path is refused, or door_path_rule::ok.
// - door_path_rule::too_long: the path and its "/" do not fit in the record's 40
//   characters; cut, the game would look for "/srv/bbs/node1door.sys".
// - door_path_rule::not_ascii: a byte above 127. A path is the file system's bytes, and
//   the record's texts are code page 437: "café" typed on a UTF-8 terminal
//   would name another directory than the one that exists.
enum class door_path_rule { ok, too_long, not_ascii };
// Gives the path its closing "/"; when refused, the path is left alone.
door_path_rule door_path(std::string &path);

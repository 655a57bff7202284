// The door file path of a node: the game appends the door file's name to it.
#pragma once
#include <string>

// Gives the path its closing "/". False, and the path left alone, when the
// path and its "/" do not fit in the record's 40 characters: cut, the game
// would look for "/srv/bbs/node1door.sys".
bool DOORPATH(std::string &path);

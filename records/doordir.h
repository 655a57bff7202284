// The door file directory's check, as the node editor asks it and umbrctl
// check reports it.
#pragma once
#include <sys/stat.h>

#include <string_view>

// Whether dir is a directory that can be searched, or a link to one. The
// closing "/"s are dropped and "/." put instead, so an empty path is the
// root. A name with a zero byte cannot exist.
bool FDIREXISTS(std::string_view dir);
// The same test, the directory's status given back for a directory.
bool FDIREXISTS(std::string_view dir, struct stat &st);

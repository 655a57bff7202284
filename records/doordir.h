// The door file directory's check, as the node editor asks it and umbrctl
// check reports it, and its creation.
#pragma once
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

// Whether dir is a directory that can be searched, or a link to one. The
// closing "/"s are dropped and "/." put instead, so an empty path is the
// root. A name with a zero byte cannot exist.
bool FDIREXISTS(std::string_view dir);
// The same test, the directory's status given back for a directory.
bool FDIREXISTS(std::string_view dir, struct stat &st);
// The directory made level by level, as mkdir -p makes one: every level
// on the way entered, or created and entered. With stay the working
// directory is the same afterwards, else it is the last level. errno is
// kept: whether it worked, FDIREXISTS tells.
void FCREATEDIR(std::string_view target, bool stay);
// The same, for a caller that takes back what it made when a later step
// fails: made gets each new directory, outermost first. 0, or -1 with the
// errno of the first level that could not be created.
int FCREATEDIR(std::string_view target, bool stay, std::vector<std::string> &made);

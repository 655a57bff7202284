// The files of the game reset, shared by umbrsetup's R and umbrctl reset.
#pragma once
#include <dirent.h>

// users.dat, users.idx, then the e-mail base, in the order they go.
extern const char *const reset_fixed[6];
// Searched in the current directory: news, no-play and city files.
extern const char *const reset_patterns[3];
// Whether an entry that a listing of dirfd gave belongs to pattern's group:
// its name matches, and it is not a link whose target is missing.
bool reset_qualifies(int dirfd, const dirent *e, const char *pattern);

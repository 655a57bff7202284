#include "setup.h"

bool FDIREXISTS(std::string_view) { return true; }
void FCREATEDIR(std::string_view, bool) {}

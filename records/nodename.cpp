#include "nodename.h"

std::string NODENAME(int n) { return "umbr" + std::to_string(n) + ".dat"; }

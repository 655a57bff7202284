#include "nodename.h"

#include "fields.h"

std::string NODENAME(int n) { return "umbr" + std::to_string(n) + ".dat"; }

std::string RECFILE(const RECKIND &k, int node) { return k.FILE ? k.FILE : NODENAME(node); }

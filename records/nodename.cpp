/*
 * Names a record's file: the kind's fixed name, else the node's.
 */
#include "nodename.h"

#include "fields.h"

std::string node_name(int n) { return "umbr" + std::to_string(n) + ".dat"; }

std::string rec_file(const rec_kind &k, int node) { return k.file ? k.file : node_name(node); }

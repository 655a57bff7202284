// The name of a node's file, as both programs build it.
#pragma once
#include <string>

// "umbr<n>.dat", n in plain decimal: umbr007.dat is no node's file.
std::string node_name(int n);

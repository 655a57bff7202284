// Name matching of the reset's directory searches.
#pragma once
#include <string_view>

// Byte for byte: "*" is any run of bytes, none included, "?" exactly one;
// a leading dot is an ordinary byte and case counts.
bool match(std::string_view pattern, std::string_view name);

// The source text of a TOML value. toml++ gives a string decoded, where a
// tab typed as it is and one written as \t are the same character; only
// the text says which it was.
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

// Where the lines of a text start, and every 256th character within a
// line, so that a position (line and column, counted in characters from 1,
// as toml++ counts them) is found without walking a long line from its
// start for each value.
struct toml_lines {
  std::string_view text;
  std::vector<std::size_t> first;  // line k + 1's first entry in mark
  std::vector<std::size_t> mark;   // byte offsets of characters 1, 257, 513, ... of each line
};
toml_lines toml_index(std::string_view text);
// The byte offset of a position; past the end, the text's size.
std::size_t toml_offset(const toml_lines &x, std::size_t line, std::size_t column);
// The first control character (0 to 31, 127) that a string's source, from
// its opening quote on, holds as it is and that its value keeps; -1 when
// there is none. TOML itself takes out the line break right after an
// opening """ or ''', and the blanks and line breaks after a backslash
// that ends a line of a """ string: those are not kept.
int raw_control(std::string_view source);

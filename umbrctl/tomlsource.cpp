/*
 * Finds where a TOML value stands in its source and whether a control byte was typed there as it
 * is. toml_index walks the text once to mark offsets, toml_offset starts from those marks for each
 * position, and raw_control scans from an opening quote. The index keeps only a view, so the text
 * must outlive it.
 */
#include "tomlsource.h"

#include <string>

toml_lines toml_index(std::string_view text) {
  toml_lines x{text, {0}, {}};
  std::size_t i = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;  // toml++ skips a byte order mark
  x.mark.push_back(i);
  for (std::size_t k = 0; i < text.size(); i++) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
    // The line's start is marked already, so k = 0 adds nothing; k = 256 marks character 257.
    if (k && k % 256 == 0) x.mark.push_back(i);
    k++;
    if (text[i] == '\n') {
      x.first.push_back(x.mark.size());
      x.mark.push_back(i + 1);
      k = 0;
    }
  }
  return x;
}

std::size_t toml_offset(const toml_lines &x, std::size_t line, std::size_t column) {
  if (line == 0 || line > x.first.size() || column == 0) return x.text.size();
  std::size_t first = x.first[line - 1], last = line < x.first.size() ? x.first[line] : x.mark.size();
  // Column 600 starts two marks on, at character 513, and walks the 87 characters left.
  std::size_t m = first + (column - 1) / 256;
  if (m >= last) m = last - 1;
  std::size_t i = x.mark[m];
  for (std::size_t left = column - 1 - (m - first) * 256; left > 0 && i < x.text.size(); left--)
    do i++;
    while (i < x.text.size() && (static_cast<unsigned char>(x.text[i]) & 0xC0) == 0x80);
  return i;
}

int raw_control(std::string_view s) {
  if (s.empty() || (s[0] != '"' && s[0] != '\'')) return -1;
  const char quote = s[0];
  const bool basic = quote == '"', multi = s.substr(0, 3) == std::string(3, quote);
  const std::string_view close = multi ? s.substr(0, 3) : s.substr(0, 1);
  std::size_t i = close.size();
  if (multi) i += s.substr(i, 2) == "\r\n" ? 2 : s.substr(i, 1) == "\n" ? 1 : 0;
  auto blank = [&](std::size_t j, bool breaks) {
    return j < s.size() && (s[j] == ' ' || s[j] == '\t' || (breaks && (s[j] == '\n' || s[j] == '\r')));
  };
  while (i < s.size() && s.substr(i, close.size()) != close) {
    if (basic && s[i] == '\\') {
      std::size_t j = i + 1;
      while (blank(j, false)) j++;
      if (multi && j < s.size() && (s[j] == '\n' || s[j] == '\r')) {
        while (blank(j, true)) j++;  // a line-ending backslash and all the blanks after it
        i = j;
      } else {
        // Both bytes are passed together, so an escaped quote does not end the string.
        i += 2;  // an escape: the character after the backslash is never a control
      }
      continue;
    }
    auto b = static_cast<unsigned char>(s[i]);
    // A line break kept inside a multi-line string counts too: \n gives 10.
    if (b < 0x20 || b == 0x7F) return b;
    i++;
  }
  return -1;
}

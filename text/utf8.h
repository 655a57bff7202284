// UTF-8, the one decoder of both programs: key input, texts from the
// command line and files, and the code page 437 table's own glyphs.
#pragma once
#include <cstddef>
#include <string_view>

// The number of bytes that follow a lead byte: 1 to 3, or -1 for a byte that
// cannot start a character (ASCII counts as 0).
constexpr int utf8_more(unsigned char u) {
  if (u < 0x80) return 0;
  if (u < 0xC0 || u > 0xF4) return -1;
  return u >= 0xF0 ? 3 : u >= 0xE0 ? 2 : 1;
}

// One character from s at i, i moved past it; -1 for bytes that are not
// UTF-8 (overlong forms, surrogates and anything past U+10FFFF included).
constexpr long utf8_decode(std::string_view s, std::size_t &i) {
  auto u = static_cast<unsigned char>(s[i++]);
  int more = utf8_more(u);
  if (more <= 0) return more == 0 ? u : -1;
  long cp = u & (0x3F >> more);
  for (int k = 0; k < more; k++) {
    if (i >= s.size()) return -1;
    auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) return -1;
    cp = cp << 6 | (c & 0x3F);
    i++;
  }
  constexpr long least[] = {0, 0x80, 0x800, 0x10000};
  if (cp < least[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  return cp;
}

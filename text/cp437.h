// Code page 437, the character set of the game's texts, and Unicode.
#pragma once
#include <cstdint>
#include <string_view>

// The UTF-8 form of byte b. The controls 0 to 31 and 127 give their glyphs
// (byte 0 a blank), so that text from a file never acts on a terminal.
std::string_view cp437_utf8(unsigned char b);
// The code page 437 byte whose glyph is the Unicode character cp, looked for
// from byte `from` up to 255; -1 when there is none. Key input takes 128 to
// 255; texts take 1 to 255, the controls' glyphs included, a blank as 32.
int cp437_of(uint32_t cp, int from = 128);

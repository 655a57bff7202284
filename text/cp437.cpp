// Code page 437, the character set of the game's texts, and Unicode. Pure
// tables: both programs use them, the terminal plays no part.
#include "cp437.h"

#include <algorithm>
#include <array>
#include <utility>

#include "utf8.h"

// Byte 0 and the controls 1 to 31 and 127 are shown as their glyphs, so that
// text from a file can never act on the terminal.
static constexpr const char *table[256] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00a0",
};

std::string_view cp437_utf8(unsigned char b) { return table[b]; }

// Every byte but 0 by its glyph's character, in order of the character and
// then of the byte: byte 0's blank is byte 32's.
static constexpr auto back = [] {
  std::array<std::pair<uint32_t, int>, 255> m{};
  for (int b = 1; b < 256; b++) {
    std::size_t i = 0;
    m[static_cast<std::size_t>(b - 1)] = {static_cast<uint32_t>(utf8_decode(table[b], i)), b};
  }
  std::sort(m.begin(), m.end());
  return m;
}();

int cp437_of(uint32_t cp, int from) {
  auto it = std::lower_bound(back.begin(), back.end(), std::pair<uint32_t, int>{cp, from});
  return it != back.end() && it->first == cp ? it->second : -1;
}

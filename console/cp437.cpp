// Code page 437, the character set of the game's texts, on today's terminals.
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "console.h"

CHARSET CONSOLE_CHARSET = CS_ASCII;

// Byte 0 and the controls 1 to 31 and 127 are shown as their glyphs, so that
// text from a file can never act on the terminal.
static const char *const TABLE[256] = {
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

CHARSET CHARSET_OF(const char *codeset) {
  if (!codeset) return CS_ASCII;
  if (!strcasecmp(codeset, "UTF-8") || !strcasecmp(codeset, "UTF8")) return CS_UTF8;
  if (strstr(codeset, "437")) return CS_CP437;
  return CS_ASCII;
}

static const struct RAWBYTES {
  char b[256];
  constexpr RAWBYTES() : b() {
    for (int k = 0; k < 256; k++) b[k] = static_cast<char>(k);
  }
} RAW;

// The codeset that the locale's variables name, as setlocale would find it,
// without loading any locale: only the character set matters here, and a
// locale that is named but not installed still says what the terminal speaks.
CHARSET CHARSET_OF_LOCALE() {
  const char *name = nullptr;
  for (const char *var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    name = std::getenv(var);
    if (name && *name) break;
  }
  if (!name || !*name) return CS_ASCII;
  std::string_view n(name);
  std::size_t dot = n.find('.');
  if (dot == std::string_view::npos) return CS_ASCII;
  std::string codeset(n.substr(dot + 1, n.find('@') == std::string_view::npos ? std::string_view::npos
                                                                              : n.find('@') - dot - 1));
  return CHARSET_OF(codeset.c_str());
}

std::string_view GLYPH(unsigned char b, CHARSET cs) {
  if (cs == CS_UTF8 || b == 0 || (b >= 32 && b < 127)) return TABLE[b];
  if (cs == CS_CP437 && b >= 128) return {&RAW.b[b], 1};  // the terminal's own
  return b == 250 ? "." : "?";
}

static uint32_t DECODE1(const char *s) {
  auto u = reinterpret_cast<const unsigned char *>(s);
  if (u[0] < 0x80) return u[0];
  if (u[0] < 0xE0) return (u[0] & 0x1Fu) << 6 | (u[1] & 0x3Fu);
  if (u[0] < 0xF0) return (u[0] & 0x0Fu) << 12 | (u[1] & 0x3Fu) << 6 | (u[2] & 0x3Fu);
  return (u[0] & 0x07u) << 18 | (u[1] & 0x3Fu) << 12 | (u[2] & 0x3Fu) << 6 | (u[3] & 0x3Fu);
}

int CP437_OF(uint32_t cp) {
  for (int b = 128; b < 256; b++)
    if (DECODE1(TABLE[b]) == cp) return b;
  return -1;
}

// Texts: code page 437 in the records, UTF-8 everywhere else.
//
// Every byte shows as its glyph (CP437_UTF8), the controls 1 to 31 and 127
// included, and those glyphs are taken back as the same bytes, so a stored
// text survives export and import. Byte 0 shows as a blank, as on the
// screens, and comes back as a blank: the one byte that does not return.
#include <cstdio>

#include "cp437.h"
#include "ctl.h"
#include "utf8.h"

static bool CONTROL(long cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

static std::string UPLUS(long cp) {
  char b[24];
  std::snprintf(b, sizeof b, "U+%04lX", cp);
  return b;
}

std::string TOUTF8(std::string_view cp437) {
  std::string s;
  s.reserve(cp437.size());
  for (char c : cp437) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) s += c;
    else s += CP437_UTF8(b);
  }
  return s;
}

bool TOCP437(std::string_view utf8, std::string &out, std::string &why) {
  out.clear();
  for (std::size_t i = 0, nth = 1; i < utf8.size(); nth++) {
    std::size_t at = i;
    long cp = UTF8DECODE(utf8, i);
    if (cp < 0) {
      why = "not valid UTF-8 at byte " + std::to_string(at + 1);
      return false;
    }
    if (cp >= 0x20 && cp < 0x7F) {
      out += static_cast<char>(cp);
      continue;
    }
    if (CONTROL(cp)) {
      why = "control character " + UPLUS(cp) + " at character " + std::to_string(nth);
      return false;
    }
    int b = CP437_OF(static_cast<uint32_t>(cp), 1);  // a blank is byte 32, never 0
    if (b < 0) {
      why = std::string(utf8.substr(at, i - at)) + " (" + UPLUS(cp) + ") is not in code page 437";
      return false;
    }
    out += static_cast<char>(b);
  }
  return true;
}

std::string QUOTE(std::string_view utf8, bool toml) {
  std::string q = "\"";
  for (std::size_t i = 0; i < utf8.size(); i++) {
    char c = utf8[i];
    auto b = static_cast<unsigned char>(c);
    auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
    if (b == 0xC2 && next >= 0x80 && next <= 0x9F) {  // a C1 control acts on a terminal too
      char e[8];
      std::snprintf(e, sizeof e, "\\u%04X", next);
      q += e;
      i++;
    } else if (c == '"' || c == '\\') {
      q += '\\';
      q += c;
    } else if (b < 0x20 || b == 0x7F) {
      char e[8];
      std::snprintf(e, sizeof e, toml ? "\\u%04X" : "\\x%02X", b);
      q += e;
    } else {
      q += c;
    }
  }
  return q + "\"";
}

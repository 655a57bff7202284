// Texts: code page 437 in the records, UTF-8 everywhere else.
//
// On a screen every byte shows as its glyph (cp437_utf8), the controls 1 to
// 31 and 127 included, and byte 0 as a blank. Those glyphs are never taken
// back as control bytes: pasted from a screen they are a slip, and the game
// would send the control byte to every caller. A control byte is written
// as an escape instead (TOML's \u0001), which an export does for a stored
// one, so every byte comes back through export and import.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "compose.h"
#include "cp437.h"
#include "ctl.h"
#include "utf8.h"

static bool control(long cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

bool control_byte(unsigned char b) { return b < 0x20 || b == 0x7F; }

static std::string uplus(long cp) {
  char b[24];
  std::snprintf(b, sizeof b, "U+%04lX", cp);
  return b;
}

std::string to_utf8(std::string_view cp437, bool glyphs) {
  std::string s;
  s.reserve(cp437.size());
  for (char c : cp437) {
    auto b = static_cast<unsigned char>(c);
    if ((b >= 0x20 && b < 0x7F) || (!glyphs && control_byte(b))) s += c;
    else s += cp437_utf8(b);
  }
  return s;
}

// Decomposed letters ("e" and U+0301, as some systems paste them) become
// the composed letter that code page 437 has, by the table umbrsetup's
// fields compose by; so does a second code point of a letter (the Angstrom
// sign). A mark that composes nothing stays, and is refused below. u is
// valid UTF-8.
static std::string composed(std::string_view u) {
  std::vector<long> cps;
  for (std::size_t i = 0; i < u.size();) {
    long cp = utf8_decode(u, i);
    int b = cps.empty() ? -1 : cp437_compose(static_cast<uint32_t>(cps.back()), static_cast<uint32_t>(cp));
    if (b >= 0) cps.pop_back();
    else b = cp437_compose(static_cast<uint32_t>(cp));
    std::size_t k = 0;
    cps.push_back(b < 0 ? cp : utf8_decode(cp437_utf8(static_cast<unsigned char>(b)), k));
  }
  std::string s;
  for (long cp : cps) {
    if (cp < 0x80) {
      s += static_cast<char>(cp);
      continue;
    }
    int more = cp < 0x800 ? 1 : cp < 0x10000 ? 2 : 3;
    s += static_cast<char>((more == 1 ? 0xC0 : more == 2 ? 0xE0 : 0xF0) | (cp >> (6 * more)));
    for (int k = more - 1; k >= 0; k--) s += static_cast<char>(0x80 | ((cp >> (6 * k)) & 0x3F));
  }
  return s;
}

bool to_cp437(std::string_view given, std::string &out, std::string &why, bool escaped) {
  out.clear();
  for (std::size_t i = 0; i < given.size();) {
    std::size_t at = i;
    if (utf8_decode(given, i) < 0) {
      why = "not valid UTF-8 at byte " + std::to_string(at + 1);
      return false;
    }
  }
  std::string utf8 = composed(given);
  for (std::size_t i = 0, nth = 1; i < utf8.size(); nth++) {
    std::size_t at = i;
    long cp = utf8_decode(utf8, i);
    if (cp >= 0x20 && cp < 0x7F) {
      out += static_cast<char>(cp);
      continue;
    }
    if (escaped && cp <= 0x7F && control_byte(static_cast<unsigned char>(cp))) {
      out += static_cast<char>(cp);
      continue;
    }
    if (control(cp)) {
      why = "control character " + uplus(cp) + " at character " + std::to_string(nth);
      return false;
    }
    int b = cp437_of(static_cast<uint32_t>(cp), 1);  // a blank is byte 32, never 0
    if (b < 0) {
      why = utf8.substr(at, i - at) + " (" + uplus(cp) + ") is not in code page 437";
      return false;
    }
    if (control_byte(static_cast<unsigned char>(b))) {
      why = utf8.substr(at, i - at) + " (" + uplus(cp) + ") at character " + std::to_string(nth) +
            " is the glyph of control byte " + std::to_string(b) + ", which the game would send as it is";
      return false;
    }
    out += static_cast<char>(b);
  }
  return true;
}

// The one quoting of everything that comes from a file, a directory listing,
// a TOML text or the command line: nothing in it can act on a terminal. A
// byte that is not UTF-8 (a lone 0x9B is a terminal's CSI) is \xNN, a C0
// control \xNN (\uNNNN in TOML), a C1 control \uNNNN.
std::string quote(std::string_view s, bool toml) {
  std::string q = "\"";
  char e[8];
  for (std::size_t i = 0; i < s.size();) {
    std::size_t at = i;
    long cp = utf8_decode(s, i);
    if (cp < 0) {
      i = at + 1;
      std::snprintf(e, sizeof e, "\\x%02X", static_cast<unsigned char>(s[at]));
      q += e;
    } else if (cp == '"' || cp == '\\') {
      q += '\\';
      q += static_cast<char>(cp);
    } else if (cp < 0x20 || cp == 0x7F) {
      std::snprintf(e, sizeof e, toml ? "\\u%04lX" : "\\x%02lX", cp);
      q += e;
    } else if (cp >= 0x80 && cp <= 0x9F) {
      std::snprintf(e, sizeof e, "\\u%04lX", cp);
      q += e;
    } else {
      q += s.substr(at, i - at);
    }
  }
  return q + "\"";
}

// A name as it is when nothing in it needs quoting, else quoted.
std::string named(std::string_view s) {
  std::string q = quote(s);
  return q.size() == s.size() + 2 ? std::string(s) : q;
}

// Code page 437, the character set of the game's texts, on today's terminals.
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "console.h"
#include "cp437.h"

CHARSET CONSOLE_CHARSET = CS_ASCII;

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

// Board software names its terminals in many ways; a name with a variant
// after a dash ("pcansi-25", "linux-16color") is of its family too.
TERMKIND TERMKIND_OF(const char *term) {
  if (!term) return TK_OTHER;
  std::string_view t(term);
  auto is = [&](std::string_view name) {
    return t.starts_with(name) && (t.size() == name.size() || t[name.size()] == '-');
  };
  if (is("linux")) return TK_LINUX;
  for (std::string_view name : {"pc3", "ansi", "ansi-bbs", "pcansi", "scoansi", "cons25", "syncterm"})
    if (is(name)) return TK_BBS;
  return TK_OTHER;
}

// The PC family speaks code page 437 unless the locale says UTF-8; only the
// ANSI-BBS terminals show 128 to 159 as glyphs, the Linux console outside
// UTF-8 mode takes 0x9B as CSI.
CHARSET CHARSET_FOR(TERMKIND kind, CHARSET locale) {
  if (locale == CS_UTF8 || kind == TK_OTHER) return locale;
  return kind == TK_BBS ? CS_BBS : CS_CP437;
}

std::string_view GLYPH(unsigned char b, CHARSET cs) {
  if (cs == CS_UTF8 || b == 0 || (b >= 32 && b < 127)) return CP437_UTF8(b);
  // The terminal's own byte, unless an 8-bit terminal could take it for a
  // C1 control.
  if ((cs == CS_BBS && b >= 128) || (cs == CS_CP437 && b >= 160)) return {&RAW.b[b], 1};
  return b == 250 ? "." : "?";
}


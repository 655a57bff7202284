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

// What each terminal name means, a variant after a dash ("pcansi-25",
// "linux-16color") included. Every PC-family terminal gets bright colours as
// bold (older ones ignore 90 to 97, as ANSI.SYS does); their charsets:
// - ansi-bbs, pc3, syncterm, pcansi, ansi: the names board software gives
//   its callers' terminals. The caller's terminal speaks code page 437,
//   whatever the host's locale, which is the BBS's and says nothing of it:
//   code page 437 both ways, bytes 128 to 159 as glyphs.
// - scoansi, cons25: the consoles of other systems, on the host itself.
//   Their locale describes them: UTF-8 in a UTF-8 locale, otherwise code
//   page 437 both ways.
// - linux: the Linux console's default map is Latin-1, not code page 437,
//   and outside UTF-8 mode it takes 0x9B as CSI: the locale's charset, the
//   ASCII fallback outside UTF-8, as for any terminal not named here.
// - The xterm family (xterm, tmux, screen, rxvt, alacritty, foot, vte,
//   putty, st, wezterm): the bracketed paste mode, so that a paste never
//   reaches a screen as keys. Their names take any tail ("xterm-kitty",
//   "screen.xterm-256color"); st's only a variant, as "stterm" is another.
//   No other terminal is sent the mode: the BBS terminals and the Linux
//   console would show it or act on it.
// ESC [ M is F1 on scoansi and cons25, and an X10 mouse report elsewhere.
static const struct TERMINAL {
  std::string_view name;
  TERMKIND kind;
  bool cp437;        // code page 437 whatever the locale
  bool cp437_local;  // code page 437 unless the locale says UTF-8
  bool paste;        // takes the bracketed paste mode
  bool anytail;      // the name begins TERM, whatever follows
  bool f1;           // ESC [ M is F1
} TERMINALS[] = {
    {"ansi-bbs", TK_BBS, true, false, false, false, false},
    {"pc3", TK_BBS, true, false, false, false, false},
    {"syncterm", TK_BBS, true, false, false, false, false},
    {"pcansi", TK_BBS, true, false, false, false, false},
    {"ansi", TK_BBS, true, false, false, false, false},
    {"scoansi", TK_BBS, false, true, false, false, true},
    {"cons25", TK_BBS, false, true, false, false, true},
    {"linux", TK_LINUX, false, false, false, false, false},
    {"xterm", TK_OTHER, false, false, true, true, false},
    {"tmux", TK_OTHER, false, false, true, true, false},
    {"screen", TK_OTHER, false, false, true, true, false},
    {"rxvt", TK_OTHER, false, false, true, true, false},
    {"alacritty", TK_OTHER, false, false, true, true, false},
    {"foot", TK_OTHER, false, false, true, true, false},
    {"vte", TK_OTHER, false, false, true, true, false},
    {"putty", TK_OTHER, false, false, true, true, false},
    {"st", TK_OTHER, false, false, true, false, false},
    {"wezterm", TK_OTHER, false, false, true, true, false},
};

static const TERMINAL *TERMINAL_OF(const char *term) {
  if (!term) return nullptr;
  std::string_view t(term);
  for (const TERMINAL &k : TERMINALS)
    if (t.starts_with(k.name) && (k.anytail || t.size() == k.name.size() || t[k.name.size()] == '-')) return &k;
  return nullptr;
}

bool TERMPASTE(const char *term) {
  const TERMINAL *k = TERMINAL_OF(term);
  return k && k->paste;
}

bool TERMMOUSE(const char *term) {
  const TERMINAL *k = TERMINAL_OF(term);
  return !k || !k->f1;
}

TERMKIND TERMKIND_OF(const char *term) {
  const TERMINAL *k = TERMINAL_OF(term);
  return k ? k->kind : TK_OTHER;
}

CHARSET CHARSET_FOR(const char *term, CHARSET locale) {
  const TERMINAL *k = TERMINAL_OF(term);
  if (k && (k->cp437 || (k->cp437_local && locale != CS_UTF8))) return CS_BBS;
  return locale;
}

std::string_view GLYPH(unsigned char b, CHARSET cs) {
  if (cs == CS_UTF8 || b == 0 || (b >= 32 && b < 127)) return CP437_UTF8(b);
  // The terminal's own byte, unless an 8-bit terminal could take it for a
  // C1 control.
  if ((cs == CS_BBS && b >= 128) || (cs == CS_CP437 && b >= 160)) return {&RAW.b[b], 1};
  return b == 250 ? "." : "?";
}


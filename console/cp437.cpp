// Code page 437, the character set of the game's texts, on today's terminals.
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "console.h"
#include "cp437.h"

charset console_charset = charset::ascii;

charset charset_of(const char *codeset) {
  if (!codeset) return charset::ascii;
  if (!strcasecmp(codeset, "UTF-8") || !strcasecmp(codeset, "UTF8")) return charset::utf8;
  if (strstr(codeset, "437")) return charset::cp437;
  return charset::ascii;
}

static const struct raw_bytes {
  char b[256];
  constexpr raw_bytes() : b() {
    for (int k = 0; k < 256; k++) b[k] = static_cast<char>(k);
  }
} raw_glyphs;

// The codeset that the locale's variables name, as setlocale would find it,
// without loading any locale: only the character set matters here, and a
// locale that is named but not installed still says what the terminal speaks.
charset charset_of_locale() {
  const char *name = nullptr;
  for (const char *var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    name = std::getenv(var);
    if (name && *name) break;
  }
  if (!name || !*name) return charset::ascii;
  std::string_view n(name);
  std::size_t dot = n.find('.');
  if (dot == std::string_view::npos) return charset::ascii;
  std::string codeset(n.substr(dot + 1, n.find('@') == std::string_view::npos ? std::string_view::npos
                                                                              : n.find('@') - dot - 1));
  return charset_of(codeset.c_str());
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
static const struct terminal {
  std::string_view name;
  term_kind kind;
  bool cp437;        // code page 437 whatever the locale
  bool cp437_local;  // code page 437 unless the locale says UTF-8
  bool paste;        // takes the bracketed paste mode
  bool anytail;      // the name begins TERM, whatever follows
  bool f1;           // ESC [ M is F1
} terminals[] = {
    {"ansi-bbs", term_kind::bbs, true, false, false, false, false},
    {"pc3", term_kind::bbs, true, false, false, false, false},
    {"syncterm", term_kind::bbs, true, false, false, false, false},
    {"pcansi", term_kind::bbs, true, false, false, false, false},
    {"ansi", term_kind::bbs, true, false, false, false, false},
    {"scoansi", term_kind::bbs, false, true, false, false, true},
    {"cons25", term_kind::bbs, false, true, false, false, true},
    {"linux", term_kind::linux_console, false, false, false, false, false},
    {"xterm", term_kind::other, false, false, true, true, false},
    {"tmux", term_kind::other, false, false, true, true, false},
    {"screen", term_kind::other, false, false, true, true, false},
    {"rxvt", term_kind::other, false, false, true, true, false},
    {"alacritty", term_kind::other, false, false, true, true, false},
    {"foot", term_kind::other, false, false, true, true, false},
    {"vte", term_kind::other, false, false, true, true, false},
    {"putty", term_kind::other, false, false, true, true, false},
    {"st", term_kind::other, false, false, true, false, false},
    {"wezterm", term_kind::other, false, false, true, true, false},
};

static const terminal *terminal_of(const char *term) {
  if (!term) return nullptr;
  std::string_view t(term);
  for (const terminal &k : terminals)
    if (t.starts_with(k.name) && (k.anytail || t.size() == k.name.size() || t[k.name.size()] == '-')) return &k;
  return nullptr;
}

bool term_paste(const char *term) {
  const terminal *k = terminal_of(term);
  return k && k->paste;
}

bool term_mouse(const char *term) {
  const terminal *k = terminal_of(term);
  return !k || !k->f1;
}

term_kind term_kind_of(const char *term) {
  const terminal *k = terminal_of(term);
  return k ? k->kind : term_kind::other;
}

charset charset_for(const char *term, charset locale) {
  const terminal *k = terminal_of(term);
  if (k && (k->cp437 || (k->cp437_local && locale != charset::utf8))) return charset::bbs;
  return locale;
}

std::string_view glyph(unsigned char b, charset cs) {
  if (cs == charset::utf8 || b == 0 || (b >= 32 && b < 127)) return cp437_utf8(b);
  // The terminal's own byte, unless an 8-bit terminal could take it for a
  // C1 control.
  if ((cs == charset::bbs && b >= 128) || (cs == charset::cp437 && b >= 160)) return {&raw_glyphs.b[b], 1};
  return b == 250 ? "." : "?";
}


// The key decoder over scripted byte streams, each byte arriving a set time
// after the one before; the source answers the decoder's waits as a clock
// would.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console.h"
#include "harness/cp437ref.h"
#include "harness/env.h"

namespace {

// Bytes with the pause in milliseconds before each run of them.
using Timed = std::vector<std::pair<int, std::string>>;

const int LONG = 60000;  // longer than any wait of the decoder

struct Script {
  Timed parts;
  std::size_t part = 0, pos = 0;
  int gap = 0;  // of the pause before the next byte, still to come
};

int Next(void *ctx, int wait_ms) {
  auto *s = static_cast<Script *>(ctx);
  for (;;) {
    if (s->part == s->parts.size()) return wait_ms >= 0 ? KEY_NONE : KEY_END;
    if (s->pos < s->parts[s->part].second.size()) break;
    s->part++;
    s->pos = 0;
    if (s->part < s->parts.size()) s->gap = s->parts[s->part].first;
  }
  if (s->pos == 0 && s->gap > 0) {
    if (wait_ms >= 0 && wait_ms < s->gap) {
      s->gap -= wait_ms;
      return KEY_NONE;
    }
    s->gap = 0;
  }
  return static_cast<unsigned char>(s->parts[s->part].second[s->pos++]);
}

// The pastes of the last Keys, in order; each stands in its keys as KEY_PASTE.
std::vector<std::string> PASTES;

std::vector<int> Keys(Timed parts, CHARSET cs = CS_UTF8, bool term = false, bool field = false, bool mouse = true) {
  Script s{std::move(parts)};
  if (!s.parts.empty()) s.gap = s.parts[0].first;
  KEYDEC d;
  d.cs = cs;
  d.term = term;
  d.field = field;
  d.mouse = mouse;
  std::vector<int> keys;
  PASTES.clear();
  for (int k; (k = DECODEKEY(d, Next, &s)) != KEY_END;) {
    if (k != KEY_NONE) keys.push_back(k);
    if (k == KEY_PASTE) PASTES.push_back(d.paste);
    if (k == KEY_MARK) keys.push_back(static_cast<int>(d.mark));
  }
  return keys;
}

// '|' in the bytes marks a pause longer than any wait.
std::vector<int> Keys(const std::string &bytes, CHARSET cs = CS_UTF8, bool term = false) {
  Timed parts{{0, ""}};
  for (char c : bytes) {
    if (c == '|') parts.emplace_back(LONG, "");
    else parts.back().second += c;
  }
  return Keys(parts, cs, term);
}

}  // namespace

TEST(KeyDecoder, Table) {
  const struct {
    std::string in;
    std::vector<int> keys;
    CHARSET cs;
  } cases[] = {
      {"aZ9", {'a', 'Z', '9'}, CS_UTF8},
      {"\r\n", {13}, CS_UTF8},                       // telnet's Enter
      {std::string("\r\0", 2), {13}, CS_UTF8},
      {"\r|\n", {13}, CS_UTF8},                      // however it was cut
      {"\r\r\n\n", {13, 13, 13}, CS_UTF8},
      {"\n\n\r", {13, 13, 13}, CS_UTF8},
      {"\r\na\n", {13, 'a', 13}, CS_UTF8},
      {"\x7f\b", {8, 8}, CS_UTF8},
      {"\x1b", {27}, CS_UTF8},                        // lone Escape at the end
      {"\x1b|a", {27, 'a'}, CS_UTF8},                 // Escape, a pause, a key
      {"\x1b" "a", {27, 'a'}, CS_UTF8},               // Escape then a key at once
      {"\x1b" "[", {}, CS_UTF8},                       // a sequence cut off by the end
      {"\x1b\x1b", {27, 27}, CS_UTF8},
      {"\x1b[A\x1b[B", {}, CS_UTF8},                  // arrows
      {"\x1b[1;5C" "x", {'x'}, CS_UTF8},              // with a modifier
      {"\x1b[15~\x1b[3~\x1b[5~", {}, CS_UTF8},        // F5, Delete, Page Up
      {"\x1bOP\x1bOH" "y", {'y'}, CS_UTF8},           // SS3: F1, Home
      {"\x1b[[A\x1b[[E" "z", {'z'}, CS_UTF8},         // the Linux console's F1 and F5
      {"\x1bO\r", {}, CS_UTF8},                      // a control ends a broken sequence, and goes with it
      {"\x1b[|q", {'q'}, CS_UTF8},                    // a sequence cut short
      {"\x1b[12\r5", {'5'}, CS_UTF8},
      {"\x1b[1;2\xc3\xa9x", {'x'}, CS_UTF8},         // so does a byte above 127
      {"\x1b[1 5~x", {'~', 'x'}, CS_UTF8},             // and a parameter after an intermediate
      {"\x1b[1\x1b[Ax", {'x'}, CS_UTF8},              // another sequence begins
      {"\x1b[2$x", {}, CS_UTF8},                       // an intermediate, then the final byte
      {"\x1b[" + std::string(40, '1') + "x", {'1', '1', '1', '1', '1', '1', '1', '1', 'x'}, CS_UTF8},
      {"\x1b]0;t\x07x", {27, ']', '0', ';', 't', 7, 'x'}, CS_UTF8},  // no string controls from a script
      {"\xc3\xa9", {0x82}, CS_UTF8},                  // é is code page 437's 130
      {"\xc2\xb7", {250}, CS_UTF8},                   // the middle dot
      {"\xe2\x82\xac" "z", {'z'}, CS_UTF8},           // the euro sign has no place
      {"\xc2\x85", {}, CS_UTF8},                      // a C1 control is refused
      {"\xe2\x98\xba" "z", {'z'}, CS_UTF8},           // the glyph of byte 1 is no key
      {"\xe0\x83\xa9" "z", {'z'}, CS_UTF8},           // an overlong é is not UTF-8
      {"\xc3" "a", {'a'}, CS_UTF8},                   // a broken character
      {"\x80\xff", {}, CS_UTF8},
      {"\x82\xfa", {0x82, 0xfa}, CS_BBS},           // a BBS terminal sends é as 130
      {"\x82\xfa", {0xfa}, CS_CP437},                // 130 is a C1 control there
      {"\x9b" "A\x9b" "15~x", {'x'}, CS_CP437},       // CSI as one byte: an arrow, F5
      {"\x8fP" "y", {'y'}, CS_CP437},                 // SS3 as one byte: F1
      {"\x9b" "A", {}, CS_ASCII},
      {"\x9b" "A", {0x9b, 'A'}, CS_BBS},              // a glyph there
      {"\xc3\xa9", {}, CS_ASCII},
  };
  for (auto &c : cases) EXPECT_EQ(Keys(c.in, c.cs), c.keys) << "input " << testing::PrintToString(c.in);
}

TEST(Glyphs, ControlsNeverReachTheTerminalRaw) {
  for (CHARSET cs : {CS_UTF8, CS_CP437, CS_ASCII, CS_BBS}) {
    for (int b = 0; b < 256; b++) {
      std::string_view g = GLYPH(static_cast<unsigned char>(b), cs);
      ASSERT_FALSE(g.empty());
      for (char c : g) EXPECT_FALSE(static_cast<unsigned char>(c) < 32 || c == 127) << "byte " << b;
      // An 8-bit terminal takes 128 to 159 as C1 controls: only an ANSI-BBS
      // one gets them raw.
      bool raw_c1 = g.size() == 1 && static_cast<unsigned char>(g[0]) >= 0x80 && static_cast<unsigned char>(g[0]) < 0xA0;
      EXPECT_EQ(raw_c1, cs == CS_BBS && b >= 0x80 && b < 0xA0) << "byte " << b << " charset " << static_cast<int>(cs);
      bool c1 = g.size() == 2 && static_cast<unsigned char>(g[0]) == 0xC2 &&
                static_cast<unsigned char>(g[1]) < 0xA0;
      EXPECT_FALSE(c1) << "C1 control for byte " << b;
    }
  }
  EXPECT_EQ(GLYPH(250, CS_UTF8), "·");
  EXPECT_EQ(GLYPH(250, CS_ASCII), ".");
  EXPECT_EQ(GLYPH(0x82, CS_UTF8), "é");
  EXPECT_EQ(GLYPH(0x82, CS_ASCII), "?");
  EXPECT_EQ(GLYPH(0x9b, CS_CP437), "?");
  EXPECT_EQ(GLYPH(0xfa, CS_CP437), "\xfa");
  EXPECT_EQ(GLYPH(0x9b, CS_BBS), "\x9b");
  EXPECT_EQ(CP437_OF(0xE9), 0x82);
}

TEST(Glyphs, CharsetFollowsTheLocaleVariables) {
  const struct {
    const char *all, *ctype, *lang;
    CHARSET cs;
  } cases[] = {
      {"", "", "en_US.UTF-8", CS_UTF8},  {"", "", "de_DE.utf8@euro", CS_UTF8},
      {"C", "", "en_US.UTF-8", CS_ASCII}, {"", "C.UTF-8", "C", CS_UTF8},
      {"", "", "C", CS_ASCII},           {"", "", "", CS_ASCII},
      {"", "", "en_US.IBM437", CS_CP437}, {"", "", "fr_FR.ISO-8859-1", CS_ASCII},
  };
  for (auto &c : cases) {
    term::EnvGuard all("LC_ALL", c.all), ctype("LC_CTYPE", c.ctype), lang("LANG", c.lang);
    EXPECT_EQ(CHARSET_OF_LOCALE(), c.cs) << c.all << "|" << c.ctype << "|" << c.lang;
  }
}

// A key cut anywhere, the pause shorter than the decoder's wait: no part of
// it turns into keys. A longer pause leaves an Escape and keys.
TEST(KeyDecoder, SplitSequences) {
  const struct {
    Timed in;
    std::vector<int> keys;
  } cases[] = {
      {{{0, "\x1b"}, {100, "OR"}}, {}},                      // F3 in two packets
      {{{0, "\x1b"}, {400, "[B"}}, {}},
      {{{0, "\x1b"}, {450, "["}, {450, "2"}, {450, "~"}}, {}}, // cut at every byte
      {{{0, "\x1b[1"}, {300, ";5C"}}, {}},
      {{{0, "\x1b"}, {100, "[[A"}}, {}},
      {{{0, "\x1b"}, {100, "OQ"}, {0, "q"}}, {'q'}},
      {{{0, "\x1b"}, {100, "x"}}, {27, 'x'}},                 // Escape, then a key
      {{{0, "\x1b"}, {LONG, "OR"}}, {27, 'O', 'R'}},          // typed, not sent
      {{{0, "\x1b"}, {300, "["}, {LONG, "]"}}, {']'}},         // "[" typed soon after: lost, not wrong
      {{{0, "\x1b["}, {LONG, "A"}}, {'A'}},
      // Once begun, swallowed to its final byte however late the tail.
      {{{0, "\x1bO"}, {600, "R"}}, {}},                       // F3 cut after its O
      {{{0, "\x1b[1;2"}, {2000, "R"}}, {}},                   // Shift-F3
      {{{0, "\x1b["}, {1500, "2~"}}, {}},                      // Insert
      {{{0, "\x1b[1"}, {800, "5"}, {1900, "~"}}, {}},           // F5
      {{{0, "\x1b["}, {2900, "1"}, {2900, "5"}, {2900, "~9"}}, {'9'}},
      {{{0, "\x1b[1"}, {3100, "5~"}}, {'5', '~'}},              // open too long: dropped, keys again
      {{{0, "\r"}, {2000, "\n"}, {0, "x"}}, {13, 'x'}},
      {{{0, "\xc3"}, {300, "\xa9"}}, {0x82}},                 // é in two packets
      // Cut right after the Escape, later than its wait: the Escape is
      // answered, and "[" or "O" up to 3 s after it still begins a sequence.
      {{{0, "\x1b"}, {600, "OR"}}, {27}},
      {{{0, "\x1b"}, {1300, "OQ"}}, {27}},
      {{{0, "\x1b"}, {2500, "[A"}}, {27}},
      {{{0, "\x1b"}, {600, "x"}, {0, "OR"}}, {27, 'x', 'O', 'R'}},  // only the byte right after it
      {{{0, "\x1b"}, {3100, "OR"}}, {27, 'O', 'R'}},
  };
  for (auto &c : cases) EXPECT_EQ(Keys(c.in), c.keys) << testing::PrintToString(c.in);
  // In a field "[" and "O" after the half second are text.
  EXPECT_EQ(Keys({{0, "\x1b"}, {600, "[A"}}, CS_UTF8, true, true), (std::vector<int>{27, '[', 'A'}));
}

// A bracketed paste is never keys: its first line that is not blank comes
// whole, trimmed, and the rest is dropped; so is a paste of blanks.
TEST(KeyDecoder, Pastes) {
  const std::string B = "\x1b[200~", E = "\x1b[201~";
  const struct {
    Timed in;
    std::vector<int> keys;
    std::vector<std::string> pastes;
  } cases[] = {
      {{{0, B + "250\r\nRestart nightly\r\n" + E + "x"}}, {KEY_PASTE, 'x'}, {"250"}},
      {{{0, B + "R\rQ[]\nRQ" + E}}, {KEY_PASTE}, {"R"}},
      {{{0, B + "\r\n \t\n\t /srv/doors/ \t\r\nx" + E}}, {KEY_PASTE}, {"/srv/doors/"}},
      {{{0, B + "a \x01" "b\tc" + E}}, {KEY_PASTE}, {"a b\tc"}},   // a control is dropped, a tab kept inside
      {{{0, B + " \r\n\t" + E + "q"}}, {'q'}, {}},
      {{{0, B + "Cafe\xcc\x81\xcc\x81" + E}}, {KEY_PASTE}, {"Caf\x82"}},  // a second mark composes nothing
      {{{0, B + std::string(2100, 'a') + "  " + E}}, {KEY_PASTE}, {std::string(256, 'a')}},
      {{{0, B + "ab"}, {2000, "c\n"}, {2000, "RQ" + E + "x"}}, {KEY_PASTE, 'x'}, {"abc"}},
      {{{0, B + "ab"}, {3100, "RQ"}}, {KEY_PASTE, 'R', 'Q'}, {"ab"}},  // 3 s without a byte ends it
      {{{0, "\x1b"}, {100, "[200~R"}, {100, "Q" + E}}, {KEY_PASTE}, {"RQ"}},
      {{{0, B + "a\x1b[20"}, {100, "1~R"}}, {KEY_PASTE, 'R'}, {"a"}},  // its end cut in two
  };
  for (auto &c : cases) {
    EXPECT_EQ(Keys(c.in, CS_UTF8, true), c.keys) << testing::PrintToString(c.in);
    EXPECT_EQ(PASTES, c.pastes) << testing::PrintToString(c.in);
  }
}

// Mouse reports whose bytes spell keys are swallowed whole; a combining mark
// comes as a mark, for a field; a second code point of a letter is the letter.
TEST(KeyDecoder, MouseReportsAndMarks) {
  const struct {
    Timed in;
    std::vector<int> keys;
    bool mouse;
  } cases[] = {
      {{{0, "\x1b[M RQx"}}, {'x'}, true},                   // X10: a click at column 50, row 49
      {{{0, "\x1b[M"}, {1000, " "}, {1000, "Q"}, {1000, "Rx"}}, {'x'}, true},
      {{{0, "\x1b[M\x80\xfa\xffx"}}, {'x'}, true},          // raw bytes past 127
      {{{0, "\x1b[<0;50;10MR\x1b[<0;50;10mQx"}}, {'R', 'Q', 'x'}, true},  // SGR
      {{{0, "\x1b[<0;50;10M\x1b[<0;50;10mx"}}, {'x'}, true},
      {{{0, "\x1b[32;82;81Mx"}}, {'x'}, true},               // urxvt
      {{{0, "\x1b[MRQx"}}, {'R', 'Q', 'x'}, false},           // cons25's F1, and keys
      {{{0, "e\xcc\x81"}}, {'e', KEY_MARK, 0x301}, true},
      {{{0, "\xe2\x84\xab\xe2\x84\xa6"}}, {0x8f, 0xea}, true},  // the Angstrom and Ohm signs
  };
  for (auto &c : cases) EXPECT_EQ(Keys(c.in, CS_UTF8, true, false, c.mouse), c.keys) << testing::PrintToString(c.in);
}

// On a terminal an Escape sent together with the next byte is an Alt key,
// ignored whole, and string controls are swallowed up to BEL or ESC \.
TEST(KeyDecoder, OnATerminal) {
  const struct {
    Timed in;
    std::vector<int> keys;
  } cases[] = {
      {{{0, "\x1br\x1b" "A" "x"}}, {'x'}},                     // Alt-R, Alt-A
      {{{0, "\x1b\xc3\xa9x"}}, {'x'}},                        // Alt-é
      {{{0, "\x1b\r\n"}}, {}},                                // Alt-Enter, telnet's way
      {{{0, "\x1b\x1b[Ax"}}, {'x'}},                          // Alt-Up
      {{{0, "\x1b\x1b"}}, {}},                                // Alt-Escape
      {{{0, "\x1b"}, {5, "r"}}, {}},                          // no hand types this fast
      {{{0, "\x1b"}, {100, "r"}}, {27, 'r'}},                 // an Escape, then a key
      {{{0, "\x1b"}, {LONG, "r"}}, {27, 'r'}},
      {{{0, "\x1b"}}, {27}},                                  // a lone Escape
      {{{0, "\x1b"}, {300, "[A"}}, {}},                       // a split arrow
      {{{0, "\x1b]11;rgb:0000/0000/0000\x07x"}}, {'x'}},      // OSC up to BEL
      {{{0, "\x1bP>|xterm(388)\x1b\\x"}}, {'x'}},             // DCS up to ST
      {{{0, "\x1b_Gi=1;OK\x1b\\\x1b^p\x07\x1bXs\x07x"}}, {'x'}},  // APC, PM, SOS
      {{{0, "\x1b]0;a\r\nR"}, {1500, "Q\x07x"}}, {'x'}},       // late, with controls inside
      {{{0, "\x1b"}, {200, "]2;t\x07"}, {0, "y"}}, {'y'}},     // cut after the Escape
      {{{0, "\x1b]" + std::string(300, '1')}}, std::vector<int>(300 - 256, '1')},  // too long: keys again
  };
  for (auto &c : cases) EXPECT_EQ(Keys(c.in, CS_UTF8, true), c.keys) << testing::PrintToString(c.in);
}

// Code page 437 against the Unicode mapping, both ways, byte by byte: the
// text written for a byte, the byte a typed character gives, and the glyph.
TEST(Glyphs, CodePage437BothWays) {
  for (int b = 128; b < 256; b++) {
    uint32_t cp = term::CP437_UNICODE[b - 128];
    std::string utf8 = term::Utf8(cp);
    EXPECT_EQ(CP437_UTF8(static_cast<unsigned char>(b)), utf8) << "byte " << b;
    EXPECT_EQ(GLYPH(static_cast<unsigned char>(b), CS_UTF8), utf8) << "byte " << b;
    EXPECT_EQ(CP437_OF(cp), b) << "byte " << b;
    EXPECT_EQ(Keys(utf8), std::vector<int>{b}) << "byte " << b;
  }
}

TEST(Glyphs, TerminalFamilyAndCharset) {
  const struct {
    const char *term;
    TERMKIND kind;
  } kinds[] = {{"xterm", TK_OTHER},  {"screen", TK_OTHER},   {"linux", TK_LINUX},  {"linux-16color", TK_LINUX},
               {"pc3", TK_BBS},      {"ansi", TK_BBS},       {"ansi-bbs", TK_BBS}, {"pcansi-25", TK_BBS},
               {"scoansi", TK_BBS},  {"cons25", TK_BBS},     {"syncterm", TK_BBS}, {"cons25l1", TK_OTHER},
               {"ansiterm", TK_OTHER}, {"", TK_OTHER},       {nullptr, TK_OTHER}};
  for (auto &k : kinds) EXPECT_EQ(TERMKIND_OF(k.term), k.kind) << (k.term ? k.term : "(unset)");
  // The bracketed paste mode goes only to the xterm family.
  for (const char *t : {"xterm", "xterm-256color", "xterm-kitty", "tmux-256color", "screen", "screen.xterm-256color",
                        "rxvt-unicode", "alacritty", "foot-extra", "vte-256color", "putty", "st", "st-256color",
                        "wezterm"})
    EXPECT_TRUE(TERMPASTE(t)) << t;
  for (const char *t : {"linux", "ansi", "ansi-bbs", "pc3", "syncterm", "scoansi", "cons25", "vt100", "dumb", "stterm",
                        "", "unknown-term"})
    EXPECT_FALSE(TERMPASTE(t)) << t;
  EXPECT_FALSE(TERMPASTE(nullptr));
  EXPECT_FALSE(TERMMOUSE("cons25"));
  EXPECT_FALSE(TERMMOUSE("scoansi"));
  EXPECT_TRUE(TERMMOUSE("xterm"));
  EXPECT_TRUE(TERMMOUSE("linux"));
  // The names a BBS gives its callers' terminals mean code page 437 whatever
  // the host's locale; the consoles of other systems follow the locale; the
  // Linux console is no code page 437 terminal.
  const struct {
    const char *term;
    CHARSET locale, cs;
  } charsets[] = {
      {"ansi-bbs", CS_UTF8, CS_BBS},   {"pc3", CS_UTF8, CS_BBS},       {"syncterm", CS_UTF8, CS_BBS},
      {"pcansi-25", CS_UTF8, CS_BBS},  {"ansi", CS_UTF8, CS_BBS},      {"ansi", CS_ASCII, CS_BBS},
      {"pc3", CS_CP437, CS_BBS},       {"scoansi", CS_UTF8, CS_UTF8},  {"scoansi", CS_ASCII, CS_BBS},
      {"cons25", CS_UTF8, CS_UTF8},    {"cons25", CS_CP437, CS_BBS},   {"linux", CS_ASCII, CS_ASCII},
      {"linux", CS_UTF8, CS_UTF8},     {"linux", CS_CP437, CS_CP437},  {"xterm", CS_ASCII, CS_ASCII},
      {"xterm", CS_CP437, CS_CP437},   {"ansiterm", CS_UTF8, CS_UTF8}, {nullptr, CS_UTF8, CS_UTF8},
  };
  for (auto &c : charsets)
    EXPECT_EQ(CHARSET_FOR(c.term, c.locale), c.cs) << (c.term ? c.term : "(unset)") << " locale " << static_cast<int>(c.locale);
}

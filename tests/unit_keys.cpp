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

const int long_wait = 60000;  // longer than any wait of the decoder

struct Script {
  Timed parts;
  std::size_t part = 0, pos = 0;
  int gap = 0;  // of the pause before the next byte, still to come
};

int Next(void *ctx, int wait_ms) {
  auto *s = static_cast<Script *>(ctx);
  for (;;) {
    if (s->part == s->parts.size()) return wait_ms >= 0 ? key_none : key_end;
    if (s->pos < s->parts[s->part].second.size()) break;
    s->part++;
    s->pos = 0;
    if (s->part < s->parts.size()) s->gap = s->parts[s->part].first;
  }
  if (s->pos == 0 && s->gap > 0) {
    if (wait_ms >= 0 && wait_ms < s->gap) {
      s->gap -= wait_ms;
      return key_none;
    }
    s->gap = 0;
  }
  return static_cast<unsigned char>(s->parts[s->part].second[s->pos++]);
}

// The pastes of the last Keys, in order; each stands in its keys as key_paste.
std::vector<std::string> pastes;

std::vector<int> Keys(Timed parts, charset cs = charset::utf8, bool term = false, bool field = false, bool mouse = true,
                      bool acts = false) {
  Script s{std::move(parts)};
  if (!s.parts.empty()) s.gap = s.parts[0].first;
  key_dec d;
  d.cs = cs;
  d.term = term;
  d.field = field;
  d.mouse = mouse;
  d.acts = acts;
  std::vector<int> keys;
  pastes.clear();
  for (int k; (k = decode_key(d, Next, &s)) != key_end;) {
    if (k != key_none) keys.push_back(k);
    if (k == key_paste) pastes.push_back(d.paste);
    if (k == key_mark) keys.push_back(static_cast<int>(d.mark));
  }
  return keys;
}

// '|' in the bytes marks a pause longer than any wait.
std::vector<int> Keys(const std::string &bytes, charset cs = charset::utf8, bool term = false) {
  Timed parts{{0, ""}};
  for (char c : bytes) {
    if (c == '|') parts.emplace_back(long_wait, "");
    else parts.back().second += c;
  }
  return Keys(parts, cs, term);
}

}  // namespace

TEST(KeyDecoder, Table) {
  const struct {
    std::string in;
    std::vector<int> keys;
    charset cs;
  } cases[] = {
      {"aZ9", {'a', 'Z', '9'}, charset::utf8},
      {"\r\n", {13}, charset::utf8},                       // telnet's Enter
      {std::string("\r\0", 2), {13}, charset::utf8},
      {"\r|\n", {13}, charset::utf8},                      // however it was cut
      {"\r\r\n\n", {13, 13, 13}, charset::utf8},
      {"\n\n\r", {13, 13, 13}, charset::utf8},
      {"\r\na\n", {13, 'a', 13}, charset::utf8},
      {"\x7f\b", {8, 8}, charset::utf8},
      {"\x1b", {27}, charset::utf8},                        // lone Escape at the end
      {"\x1b|a", {27, 'a'}, charset::utf8},                 // Escape, a pause, a key
      {"\x1b" "a", {27, 'a'}, charset::utf8},               // Escape then a key at once
      {"\x1b" "[", {}, charset::utf8},                       // a sequence cut off by the end
      {"\x1b\x1b", {27, 27}, charset::utf8},
      {"\x1b[A\x1b[B", {}, charset::utf8},                  // arrows
      {"\x1b[1;5C" "x", {'x'}, charset::utf8},              // with a modifier
      {"\x1b[15~\x1b[3~\x1b[5~", {}, charset::utf8},        // F5, Delete, Page Up
      {"\x1bOP\x1bOH" "y", {'y'}, charset::utf8},           // SS3: F1, Home
      {"\x1b[[A\x1b[[E" "z", {'z'}, charset::utf8},         // the Linux console's F1 and F5
      {"\x1bO\r", {}, charset::utf8},                      // a control ends a broken sequence, and goes with it
      {"\x1b[|q", {'q'}, charset::utf8},                    // a sequence cut short
      {"\x1b[12\r5", {'5'}, charset::utf8},
      {"\x1b[1;2\xc3\xa9x", {'x'}, charset::utf8},         // so does a byte above 127
      {"\x1b[1 5~x", {'~', 'x'}, charset::utf8},             // and a parameter after an intermediate
      {"\x1b[1\x1b[Ax", {'x'}, charset::utf8},              // another sequence begins
      {"\x1b[2$x", {}, charset::utf8},                       // an intermediate, then the final byte
      {"\x1b[" + std::string(40, '1') + "x", {'1', '1', '1', '1', '1', '1', '1', '1', 'x'}, charset::utf8},
      {"\x1b]0;t\x07x", {27, ']', '0', ';', 't', 7, 'x'}, charset::utf8},  // no string controls from a script
      {"\xc3\xa9", {0x82}, charset::utf8},                  // é is code page 437's 130
      {"\xc2\xb7", {250}, charset::utf8},                   // the middle dot
      {"\xe2\x82\xac" "z", {'z'}, charset::utf8},           // the euro sign has no place
      {"\xc2\x85", {}, charset::utf8},                      // a C1 control is refused
      {"\xe2\x98\xba" "z", {'z'}, charset::utf8},           // the glyph of byte 1 is no key
      {"\xe0\x83\xa9" "z", {'z'}, charset::utf8},           // an overlong é is not UTF-8
      {"\xc3" "a", {'a'}, charset::utf8},                   // a broken character
      {"\x80\xff", {}, charset::utf8},
      {"\x82\xfa", {0x82, 0xfa}, charset::bbs},           // a BBS terminal sends é as 130
      {"\x82\xfa", {0xfa}, charset::cp437},                // 130 is a C1 control there
      {"\x9b" "A\x9b" "15~x", {'x'}, charset::cp437},       // CSI as one byte: an arrow, F5
      {"\x8fP" "y", {'y'}, charset::cp437},                 // SS3 as one byte: F1
      {"\x9b" "A", {}, charset::ascii},
      {"\x9b" "A", {0x9b, 'A'}, charset::bbs},              // a glyph there
      {"\xc3\xa9", {}, charset::ascii},
  };
  for (auto &c : cases) EXPECT_EQ(Keys(c.in, c.cs), c.keys) << "input " << testing::PrintToString(c.in);
}

TEST(Glyphs, ControlsNeverReachTheTerminalRaw) {
  for (charset cs : {charset::utf8, charset::cp437, charset::ascii, charset::bbs}) {
    for (int b = 0; b < 256; b++) {
      std::string_view g = glyph(static_cast<unsigned char>(b), cs);
      ASSERT_FALSE(g.empty());
      for (char c : g) EXPECT_FALSE(static_cast<unsigned char>(c) < 32 || c == 127) << "byte " << b;
      // An 8-bit terminal takes 128 to 159 as C1 controls: only an ANSI-BBS
      // one gets them raw.
      bool raw_c1 = g.size() == 1 && static_cast<unsigned char>(g[0]) >= 0x80 && static_cast<unsigned char>(g[0]) < 0xA0;
      EXPECT_EQ(raw_c1, cs == charset::bbs && b >= 0x80 && b < 0xA0) << "byte " << b << " charset " << static_cast<int>(cs);
      bool c1 = g.size() == 2 && static_cast<unsigned char>(g[0]) == 0xC2 &&
                static_cast<unsigned char>(g[1]) < 0xA0;
      EXPECT_FALSE(c1) << "C1 control for byte " << b;
    }
  }
  EXPECT_EQ(glyph(250, charset::utf8), "·");
  EXPECT_EQ(glyph(250, charset::ascii), ".");
  EXPECT_EQ(glyph(0x82, charset::utf8), "é");
  EXPECT_EQ(glyph(0x82, charset::ascii), "?");
  EXPECT_EQ(glyph(0x9b, charset::cp437), "?");
  EXPECT_EQ(glyph(0xfa, charset::cp437), "\xfa");
  EXPECT_EQ(glyph(0x9b, charset::bbs), "\x9b");
  EXPECT_EQ(cp437_of(0xE9), 0x82);
}

TEST(Glyphs, CharsetFollowsTheLocaleVariables) {
  const struct {
    const char *all, *ctype, *lang;
    charset cs;
  } cases[] = {
      {"", "", "en_US.UTF-8", charset::utf8},  {"", "", "de_DE.utf8@euro", charset::utf8},
      {"C", "", "en_US.UTF-8", charset::ascii}, {"", "C.UTF-8", "C", charset::utf8},
      {"", "", "C", charset::ascii},           {"", "", "", charset::ascii},
      {"", "", "en_US.IBM437", charset::cp437}, {"", "", "fr_FR.ISO-8859-1", charset::ascii},
  };
  for (auto &c : cases) {
    term::EnvGuard all("LC_ALL", c.all), ctype("LC_CTYPE", c.ctype), lang("LANG", c.lang);
    EXPECT_EQ(charset_of_locale(), c.cs) << c.all << "|" << c.ctype << "|" << c.lang;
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
      {{{0, "\x1b"}, {long_wait, "OR"}}, {27, 'O', 'R'}},          // typed, not sent
      {{{0, "\x1b"}, {300, "["}, {long_wait, "]"}}, {']'}},         // "[" typed soon after: lost, not wrong
      {{{0, "\x1b["}, {long_wait, "A"}}, {'A'}},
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
  EXPECT_EQ(Keys({{0, "\x1b"}, {600, "[A"}}, charset::utf8, true, true), (std::vector<int>{27, '[', 'A'}));
}

// A bracketed paste is never keys: its first line that is not blank comes
// whole, trimmed, and the rest is dropped; so is a paste of blanks.
TEST(KeyDecoder, Pastes) {
  const std::string b = "\x1b[200~", e = "\x1b[201~";
  const struct {
    Timed in;
    std::vector<int> keys;
    std::vector<std::string> pastes;
  } cases[] = {
      {{{0, b + "250\r\nRestart nightly\r\n" + e + "x"}}, {key_paste, 'x'}, {"250"}},
      {{{0, b + "R\rQ[]\nRQ" + e}}, {key_paste}, {"R"}},
      {{{0, b + "\r\n \t\n\t /srv/doors/ \t\r\nx" + e}}, {key_paste}, {"/srv/doors/"}},
      {{{0, b + "a \x01" "b\tc" + e}}, {key_paste}, {"a b\tc"}},   // a control is dropped, a tab kept inside
      {{{0, b + " \r\n\t" + e + "q"}}, {'q'}, {}},
      {{{0, b + "Cafe\xcc\x81\xcc\x81" + e}}, {key_paste}, {"Caf\x82"}},  // a second mark composes nothing
      {{{0, b + std::string(2100, 'a') + "  " + e}}, {key_paste}, {std::string(256, 'a')}},
      {{{0, b + "ab"}, {2000, "c\n"}, {2000, "RQ" + e + "x"}}, {key_paste, 'x'}, {"abc"}},
      {{{0, b + "ab"}, {3100, "RQ"}}, {key_paste, 'R', 'Q'}, {"ab"}},  // 3 s without a byte ends it
      {{{0, "\x1b"}, {100, "[200~R"}, {100, "Q" + e}}, {key_paste}, {"RQ"}},
      {{{0, b + "a\x1b[20"}, {100, "1~R"}}, {key_paste, 'R'}, {"a"}},  // its end cut in two
  };
  for (auto &c : cases) {
    EXPECT_EQ(Keys(c.in, charset::utf8, true), c.keys) << testing::PrintToString(c.in);
    EXPECT_EQ(pastes, c.pastes) << testing::PrintToString(c.in);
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
      {{{0, "e\xcc\x81"}}, {'e', key_mark, 0x301}, true},
      {{{0, "\xe2\x84\xab\xe2\x84\xa6"}}, {0x8f, 0xea}, true},  // the Angstrom and Ohm signs
  };
  for (auto &c : cases) EXPECT_EQ(Keys(c.in, charset::utf8, true, false, c.mouse), c.keys) << testing::PrintToString(c.in);
}

// xterm's UTF-8 mouse mode sends a column or row past 95 as a two-byte
// character: three values are swallowed, whatever their length, and each
// byte may come late. Other charsets take three bytes.
TEST(KeyDecoder, Utf8MouseReports) {
  const struct {
    Timed in;
    std::vector<int> keys;
    charset cs;
  } cases[] = {
      {{{0, "\x1b[M \xc2\x84RQx"}}, {'Q', 'x'}, charset::utf8},             // column 100, row 50: R is the row
      {{{0, "\x1b[M \xc2\x84\xc2\x83x"}}, {'x'}, charset::utf8},            // both past 95
      {{{0, "\x1b[M\xc2\xa0\xdf\xbf\xc2\x80x"}}, {'x'}, charset::utf8},     // all three
      {{{0, "\x1b[M "}, {1000, "\xc2"}, {1000, "\x84"}, {1000, "Rx"}}, {'x'}, charset::utf8},
      {{{0, "\x1b[M \xc2R"}, {0, "Qx"}}, {'Q', 'x'}, charset::utf8},         // a lead alone is one value
      {{{0, "\x1b[M \xffRx"}}, {'x'}, charset::utf8},                      // X10's raw byte under UTF-8
      {{{0, "\x1b[M \xc2\x84Rx"}}, {'R', 'x'}, charset::cp437},            // three bytes there
      {{{0, "\x1b[M \xc2\x84Rx"}}, {'R', 'x'}, charset::bbs},
  };
  for (auto &c : cases) EXPECT_EQ(Keys(c.in, c.cs, true), c.keys) << testing::PrintToString(c.in);
}

// C1 controls, as a terminal set to send 8-bit controls sends them, UTF-8
// encoded or raw: sequences and strings are swallowed whole, the rest
// ignored; a BBS terminal's bytes 128 to 159 are letters.
TEST(KeyDecoder, C1Controls) {
  const struct {
    std::string in;
    std::vector<int> keys;
    charset cs;
  } cases[] = {
      {"\xc2\x8fRx", {'x'}, charset::utf8},                       // F3 as U+008F R
      {"\xc2\x9b" "1Rx", {'x'}, charset::utf8},
      {"\xc2\x9b" "6;1Rx", {'x'}, charset::utf8},
      {"\x9b" "1Rx", {'x'}, charset::utf8},                        // raw CSI: no part of a character
      {"\x9b" "2;5Rx", {'x'}, charset::utf8},
      {"\x8fQx", {'x'}, charset::utf8},
      {"\xc2\x9d" "0;R\xc2\x9cx", {'x'}, charset::utf8},          // OSC up to ST
      {"\xc2\x9d" "0;R\x07x", {'x'}, charset::utf8},              // or BEL
      {"\x9d" "0;R\x1b\\x", {'x'}, charset::utf8},                // or ESC backslash
      {"\xc2\x90q\xe2\x80\x9cR\x9cx", {'x'}, charset::utf8},      // DCS; the 9C of a character is text
      {"\xc2\x98R\xc2\x9c\xc2\x9eQ\xc2\x9c\xc2\x9fL\x9cx", {'x'}, charset::utf8},  // SOS, PM, APC
      {"\xc2\x85R\xc2\x84Qx", {'R', 'Q', 'x'}, charset::utf8},    // other C1 controls are ignored
      {"\x85R\x9cQx", {'R', 'Q', 'x'}, charset::utf8},
      {"\xc3\x9c\xc2\xa2", {0x9a, 0x9b}, charset::utf8},          // Ü and ¢: 9C and A2 inside characters
      {"\xe0\x9b" "1Rx", {'x'}, charset::utf8},                    // a broken lead: the CSI is no part of it
      {"\xed\xa0\x9b" "1Rx", {'x'}, charset::utf8},                // no surrogate either
      {"\x9d" "0;R\x9cx", {'x'}, charset::cp437},                 // an 8-bit terminal's OSC
      {"\x90qR\x9cx", {'x'}, charset::ascii},
      {"\x80\x9b" "1R", {0x80, 0x9b, '1', 'R'}, charset::bbs},    // Ç and ¢ on a BBS terminal
  };
  for (auto &c : cases) EXPECT_EQ(Keys(c.in, c.cs), c.keys) << "input " << testing::PrintToString(c.in);
}

// Where one key acts at once, a byte within half a second of an Escape is
// an Alt key with it; a lone Escape acts after its half second. Elsewhere,
// and from a script, the short wait holds.
TEST(KeyDecoder, AltKeysWhereAKeyActs) {
  const struct {
    Timed in;
    std::vector<int> keys;
    bool term, acts;
  } cases[] = {
      {{{0, "\x1b"}, {15, "r"}}, {}, true, true},
      {{{0, "\x1b"}, {30, "R"}, {0, "x"}}, {'x'}, true, true},
      {{{0, "\x1b"}, {200, "q"}, {0, "x"}}, {'x'}, true, true},
      {{{0, "\x1b"}, {450, "\x1b"}, {0, "l"}}, {}, true, true},       // an Escape after it goes too, with its key
      {{{0, "\x1b"}, {600, "r"}}, {27, 'r'}, true, true},
      {{{0, "\x1b"}}, {27}, true, true},
      {{{0, "\x1b"}, {200, "[A"}, {0, "x"}}, {'x'}, true, true},
      {{{0, "\x1b"}, {30, "r"}}, {27, 'r'}, true, false},              // a question keeps its rule
      {{{0, "\x1b"}, {30, "r"}}, {27, 'r'}, false, true},              // a script has no Alt keys
  };
  for (auto &c : cases)
    EXPECT_EQ(Keys(c.in, charset::utf8, c.term, false, true, c.acts), c.keys) << testing::PrintToString(c.in);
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
      {{{0, "\x1b"}, {long_wait, "r"}}, {27, 'r'}},
      {{{0, "\x1b"}}, {27}},                                  // a lone Escape
      {{{0, "\x1b"}, {300, "[A"}}, {}},                       // a split arrow
      {{{0, "\x1b]11;rgb:0000/0000/0000\x07x"}}, {'x'}},      // OSC up to BEL
      {{{0, "\x1bP>|xterm(388)\x1b\\x"}}, {'x'}},             // DCS up to ST
      {{{0, "\x1b_Gi=1;OK\x1b\\\x1b^p\x07\x1bXs\x07x"}}, {'x'}},  // APC, PM, SOS
      {{{0, "\x1b]0;a\r\nR"}, {1500, "Q\x07x"}}, {'x'}},       // late, with controls inside
      {{{0, "\x1b"}, {200, "]2;t\x07"}, {0, "y"}}, {'y'}},     // cut after the Escape
      {{{0, "\x1b]" + std::string(300, '1')}}, std::vector<int>(300 - 256, '1')},  // too long: keys again
  };
  for (auto &c : cases) EXPECT_EQ(Keys(c.in, charset::utf8, true), c.keys) << testing::PrintToString(c.in);
}

// Code page 437 against the Unicode mapping, both ways, byte by byte: the
// text written for a byte, the byte a typed character gives, and the glyph.
TEST(Glyphs, CodePage437BothWays) {
  for (int b = 128; b < 256; b++) {
    uint32_t cp = term::cp437_unicode[b - 128];
    std::string utf8 = term::Utf8(cp);
    EXPECT_EQ(cp437_utf8(static_cast<unsigned char>(b)), utf8) << "byte " << b;
    EXPECT_EQ(glyph(static_cast<unsigned char>(b), charset::utf8), utf8) << "byte " << b;
    EXPECT_EQ(cp437_of(cp), b) << "byte " << b;
    EXPECT_EQ(Keys(utf8), std::vector<int>{b}) << "byte " << b;
  }
}

TEST(Glyphs, TerminalFamilyAndCharset) {
  const struct {
    const char *term;
    term_kind kind;
  } kinds[] = {{"xterm", term_kind::other},  {"screen", term_kind::other},   {"linux", term_kind::linux_console},  {"linux-16color", term_kind::linux_console},
               {"pc3", term_kind::bbs},      {"ansi", term_kind::bbs},       {"ansi-bbs", term_kind::bbs}, {"pcansi-25", term_kind::bbs},
               {"scoansi", term_kind::bbs},  {"cons25", term_kind::bbs},     {"syncterm", term_kind::bbs}, {"cons25l1", term_kind::other},
               {"ansiterm", term_kind::other}, {"", term_kind::other},       {nullptr, term_kind::other}};
  for (auto &k : kinds) EXPECT_EQ(term_kind_of(k.term), k.kind) << (k.term ? k.term : "(unset)");
  // The bracketed paste mode goes only to the xterm family.
  for (const char *t : {"xterm", "xterm-256color", "xterm-kitty", "tmux-256color", "screen", "screen.xterm-256color",
                        "rxvt-unicode", "alacritty", "foot-extra", "vte-256color", "putty", "st", "st-256color",
                        "wezterm"})
    EXPECT_TRUE(term_paste(t)) << t;
  for (const char *t : {"linux", "ansi", "ansi-bbs", "pc3", "syncterm", "scoansi", "cons25", "vt100", "dumb", "stterm",
                        "", "unknown-term"})
    EXPECT_FALSE(term_paste(t)) << t;
  EXPECT_FALSE(term_paste(nullptr));
  EXPECT_FALSE(term_mouse("cons25"));
  EXPECT_FALSE(term_mouse("scoansi"));
  EXPECT_TRUE(term_mouse("xterm"));
  EXPECT_TRUE(term_mouse("linux"));
  // The names a BBS gives its callers' terminals mean code page 437 whatever
  // the host's locale; the consoles of other systems follow the locale; the
  // Linux console is no code page 437 terminal.
  const struct {
    const char *term;
    charset locale, cs;
  } charsets[] = {
      {"ansi-bbs", charset::utf8, charset::bbs},   {"pc3", charset::utf8, charset::bbs},       {"syncterm", charset::utf8, charset::bbs},
      {"pcansi-25", charset::utf8, charset::bbs},  {"ansi", charset::utf8, charset::bbs},      {"ansi", charset::ascii, charset::bbs},
      {"pc3", charset::cp437, charset::bbs},       {"scoansi", charset::utf8, charset::utf8},  {"scoansi", charset::ascii, charset::bbs},
      {"cons25", charset::utf8, charset::utf8},    {"cons25", charset::cp437, charset::bbs},   {"linux", charset::ascii, charset::ascii},
      {"linux", charset::utf8, charset::utf8},     {"linux", charset::cp437, charset::cp437},  {"xterm", charset::ascii, charset::ascii},
      {"xterm", charset::cp437, charset::cp437},   {"ansiterm", charset::utf8, charset::utf8}, {nullptr, charset::utf8, charset::utf8},
  };
  for (auto &c : charsets)
    EXPECT_EQ(charset_for(c.term, c.locale), c.cs) << (c.term ? c.term : "(unset)") << " locale " << static_cast<int>(c.locale);
}

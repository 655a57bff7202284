// The key decoder over scripted byte streams, each byte arriving a set time
// after the one before; the source answers the decoder's waits as a clock
// would.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console.h"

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

std::vector<int> Keys(Timed parts, CHARSET cs = CS_UTF8) {
  Script s{std::move(parts)};
  if (!s.parts.empty()) s.gap = s.parts[0].first;
  KEYDEC d;
  d.cs = cs;
  std::vector<int> keys;
  for (int k; (k = DECODEKEY(d, Next, &s)) != KEY_END;)
    if (k != KEY_NONE) keys.push_back(k);
  return keys;
}

// '|' in the bytes marks a pause longer than any wait.
std::vector<int> Keys(const std::string &bytes, CHARSET cs = CS_UTF8) {
  Timed parts{{0, ""}};
  for (char c : bytes) {
    if (c == '|') parts.emplace_back(LONG, "");
    else parts.back().second += c;
  }
  return Keys(parts, cs);
}

}  // namespace

TEST(KeyDecoder, Table) {
  const struct {
    std::string in;
    std::vector<int> keys;
    CHARSET cs;
  } cases[] = {
      {"aZ9", {'a', 'Z', '9'}, CS_UTF8},
      {"\r\n", {13, 13}, CS_UTF8},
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
      {"\x1bO\r", {13}, CS_UTF8},
      {"\x1b[|q", {'q'}, CS_UTF8},                    // a sequence cut short
      {"\x1b[12\r", {13}, CS_UTF8},                   // a control ends a broken sequence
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
      EXPECT_EQ(raw_c1, cs == CS_BBS && b >= 0x80 && b < 0xA0) << "byte " << b << " charset " << cs;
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
    setenv("LC_ALL", c.all, 1);
    setenv("LC_CTYPE", c.ctype, 1);
    setenv("LANG", c.lang, 1);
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
      {{{0, "\xc3"}, {300, "\xa9"}}, {0x82}},                 // é in two packets
  };
  for (auto &c : cases) EXPECT_EQ(Keys(c.in), c.keys) << testing::PrintToString(c.in);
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
  EXPECT_EQ(CHARSET_FOR(TK_BBS, CS_ASCII), CS_BBS);
  EXPECT_EQ(CHARSET_FOR(TK_BBS, CS_CP437), CS_BBS);
  EXPECT_EQ(CHARSET_FOR(TK_BBS, CS_UTF8), CS_UTF8);
  EXPECT_EQ(CHARSET_FOR(TK_LINUX, CS_ASCII), CS_CP437);
  EXPECT_EQ(CHARSET_FOR(TK_LINUX, CS_UTF8), CS_UTF8);
  EXPECT_EQ(CHARSET_FOR(TK_OTHER, CS_ASCII), CS_ASCII);
  EXPECT_EQ(CHARSET_FOR(TK_OTHER, CS_CP437), CS_CP437);
}

// The key decoder over scripted byte streams. A gap in the stream stands for
// a pause longer than the Escape wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"

namespace {

struct Script {
  std::string bytes;  // '|' marks a pause
  std::size_t pos = 0;
};

int Next(void *ctx, int wait_ms) {
  auto *s = static_cast<Script *>(ctx);
  while (s->pos < s->bytes.size() && s->bytes[s->pos] == '|') {
    if (wait_ms >= 0) {
      s->pos++;
      return KEY_NONE;
    }
    s->pos++;
  }
  if (s->pos == s->bytes.size()) return wait_ms >= 0 ? KEY_NONE : KEY_END;
  return static_cast<unsigned char>(s->bytes[s->pos++]);
}

std::vector<int> Keys(std::string bytes, CHARSET cs = CS_UTF8) {
  Script s{std::move(bytes)};
  KEYDEC d;
  d.cs = cs;
  std::vector<int> keys;
  for (int k; (k = DECODEKEY(d, Next, &s)) != KEY_END;)
    if (k != KEY_NONE) keys.push_back(k);
  return keys;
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
      {"\x1b\x1b", {27, 27}, CS_UTF8},
      {"\x1b[A\x1b[B", {}, CS_UTF8},                  // arrows
      {"\x1b[1;5C" "x", {'x'}, CS_UTF8},              // with a modifier
      {"\x1b[15~\x1b[3~\x1b[5~", {}, CS_UTF8},        // F5, Delete, Page Up
      {"\x1bOP\x1bOH" "y", {'y'}, CS_UTF8},           // SS3: F1, Home
      {"\x1b[|q", {'q'}, CS_UTF8},                    // a sequence cut short
      {"\x1b[12\r", {13}, CS_UTF8},                   // a control ends a broken sequence
      {"\xc3\xa9", {0x82}, CS_UTF8},                  // é is code page 437's 130
      {"\xc2\xb7", {250}, CS_UTF8},                   // the middle dot
      {"\xe2\x82\xac" "z", {'z'}, CS_UTF8},           // the euro sign has no place
      {"\xc2\x85", {}, CS_UTF8},                      // a C1 control is refused
      {"\xc3" "a", {'a'}, CS_UTF8},                   // a broken character
      {"\x80\xff", {}, CS_UTF8},
      {"\x82\xfa", {0x82, 0xfa}, CS_CP437},
      {"\xc3\xa9", {}, CS_ASCII},
  };
  for (auto &c : cases) EXPECT_EQ(Keys(c.in, c.cs), c.keys) << "input " << testing::PrintToString(c.in);
}

TEST(Glyphs, ControlsNeverReachTheTerminalRaw) {
  for (CHARSET cs : {CS_UTF8, CS_CP437, CS_ASCII}) {
    for (int b = 0; b < 256; b++) {
      std::string_view g = GLYPH(static_cast<unsigned char>(b), cs);
      ASSERT_FALSE(g.empty());
      for (char c : g) EXPECT_FALSE(static_cast<unsigned char>(c) < 32 || c == 127) << "byte " << b;
      bool c1 = g.size() == 2 && static_cast<unsigned char>(g[0]) == 0xC2 &&
                static_cast<unsigned char>(g[1]) < 0xA0;
      EXPECT_FALSE(c1) << "C1 control for byte " << b;
    }
  }
  EXPECT_EQ(GLYPH(250, CS_UTF8), "·");
  EXPECT_EQ(GLYPH(250, CS_ASCII), ".");
  EXPECT_EQ(GLYPH(0x82, CS_UTF8), "é");
  EXPECT_EQ(GLYPH(0x82, CS_ASCII), "?");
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

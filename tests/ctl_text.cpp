// Texts between UTF-8 and code page 437: every stored byte comes back
// through its glyph, but byte 0, which shows as a blank.
#include <gtest/gtest.h>

#include "ctl.h"

TEST(CtlText, EveryByteButZeroComesBack) {
  for (int b = 1; b < 256; b++) {
    std::string one(1, static_cast<char>(b)), back, why;
    std::string utf8 = TOUTF8(one);
    ASSERT_TRUE(TOCP437(utf8, back, why)) << b << ": " << why;
    EXPECT_EQ(back, one) << b;
  }
  std::string back, why;
  ASSERT_TRUE(TOCP437(TOUTF8(std::string(1, '\0')), back, why));
  EXPECT_EQ(back, " ");
}

TEST(CtlText, RefusedCharacters) {
  const struct {
    const char *utf8, *why;
  } cases[] = {
      {"a\x01", "control character U+0001 at character 2"},
      {"\xc3\xa9\x01", "control character U+0001 at character 2"},  // counted in characters
      {"\x7f", "control character U+007F"},
      {"\xc2\x85", "control character U+0085"},
      {"\xe2\x82\xac", "(U+20AC) is not in code page 437"},
      {"\xf0\x9f\x98\x80", "(U+1F600) is not in code page 437"},
      {"\xed\xa0\x80", "not valid UTF-8 at byte 1"},  // a surrogate
      {"\xe0\x80\xaf", "not valid UTF-8"},            // overlong
      {"ab\xc3", "not valid UTF-8 at byte 3"},        // cut short
  };
  for (auto &c : cases) {
    std::string out, why;
    EXPECT_FALSE(TOCP437(c.utf8, out, why)) << c.utf8;
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

// Code page 437 both ways: every glyph back to its byte, over the ranges
// that key input and texts take.
#include <gtest/gtest.h>

#include "cp437.h"
#include "utf8.h"

TEST(Cp437, EveryGlyphComesBackAsItsByte) {
  for (int b = 0; b < 256; b++) {
    std::string_view g = cp437_utf8(static_cast<unsigned char>(b));
    std::size_t i = 0;
    long cp = utf8_decode(g, i);
    ASSERT_GE(cp, 0) << b;
    EXPECT_EQ(i, g.size()) << b;
    auto u = static_cast<uint32_t>(cp);
    EXPECT_EQ(cp437_of(u, 1), b == 0 ? 32 : b) << "texts, byte " << b;
    EXPECT_EQ(cp437_of(u), b >= 128 ? b : -1) << "keys, byte " << b;
  }
  EXPECT_EQ(cp437_of(0x20AC, 1), -1);  // the euro sign has no place
}

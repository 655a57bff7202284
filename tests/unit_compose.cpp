// The composition table that both programs share, against Unicode's NFC
// over every code point and every pair that could compose.
#include <gtest/gtest.h>

#include "compose.h"
#include "compose_nfc.h"

TEST(Compose, TableIsNfc) {
  std::vector<nfc::Entry> table = nfc::Table();
  ASSERT_GT(table.size(), 40u);  // a broken library would give none
  std::set<uint32_t> marks;
  for (auto &[first, mark, b] : table) {
    EXPECT_EQ(cp437_compose(first, mark), b) << std::hex << first << " " << mark;
    if (mark) marks.insert(mark);
  }
  // Nothing more: the table's entries are the ones NFC gives, each found
  // above, and a mark is one exactly when some pair has it.
  for (uint32_t cp = 1; cp <= 0x10FFFF; cp++) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    ASSERT_EQ(cp437_mark(cp), marks.count(cp) > 0) << std::hex << cp;
    if (cp437_mark(cp)) {
      for (uint32_t first = 1; first <= 0x10FFFF; first++) {
        int b = cp437_compose(first, cp);
        EXPECT_TRUE(b < 0 || std::binary_search(table.begin(), table.end(), nfc::Entry{first, cp, b})) << std::hex << first;
      }
    }
    int alone = cp437_compose(cp);
    EXPECT_TRUE(alone < 0 || std::binary_search(table.begin(), table.end(), nfc::Entry{cp, 0, alone})) << std::hex << cp;
  }
}

// What a field sees: é from e and the acute, Å from the Angstrom sign, and
// no letter from a mark that composes nothing.
TEST(Compose, Letters) {
  EXPECT_EQ(cp437_compose('e', 0x301), 0x82);
  EXPECT_EQ(cp437_compose('A', 0x30A), 0x8F);
  EXPECT_EQ(cp437_compose(0x212B), 0x8F);
  EXPECT_EQ(cp437_compose(0x2126), 0xEA);
  EXPECT_EQ(cp437_compose('z', 0x30C), -1);  // ž: not in code page 437
  EXPECT_EQ(cp437_compose('e'), -1);
  EXPECT_TRUE(cp437_mark(0x301));
  EXPECT_FALSE(cp437_mark('e'));
}

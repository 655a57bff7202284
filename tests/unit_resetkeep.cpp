// The reset folders' pieces that need no program: the size as forget
// tells it.
#include <gtest/gtest.h>

#include "resetkeep.h"

TEST(HumanSize, UnitsAndDigits) {
  const struct {
    unsigned long long bytes;
    const char *shown;
  } cases[] = {
      {0, "0 bytes"},          {1, "1 byte"},           {1023, "1023 bytes"},
      {1024, "1.0 KiB"},       {1536, "1.5 KiB"},       {10 * 1024 - 40, "10 KiB"},
      {(1ull << 20) - 1, "1.0 MiB"}, {5ull << 30, "5.0 GiB"}, {~0ull, "16 EiB"},
  };
  for (auto &c : cases) EXPECT_EQ(human_size(c.bytes), c.shown) << c.bytes;
}

// The number entry rule, as a table.
#include <gtest/gtest.h>

#include "app.h"

// Each typed text is run through both the unsigned and the signed conversion and compared with its
// own expected value, since the two differ for negatives and above 2147483647.
struct NumCase {
  const char *text;
  // 0 also stands for text that does not convert, so "-5" expects 0 here but -5 below.
  uint32_t unsigned_value;
  int32_t signed_value;
};

// Blanks may lead but not trail, and a sign goes before the base prefix: "-$1F" is -(1*16 + 15) =
// -31.
static const NumCase cases[] = {
    {"12", 12, 12},
    {"  12", 12, 12},
    {"\t 12", 12, 12},
    {"+12", 12, 12},
    {"0012", 12, 12},
    {"12 ", 0, 0},
    {"12abc", 0, 0},
    {"abc", 0, 0},
    {"-5", 0, -5},
    {"-3", 0, -3},
    {"4.5", 0, 0},
    {"", 0, 0},
    {"   ", 0, 0},
    {"+", 0, 0},
    {"-", 0, 0},
    {"$", 0, 0},
    {"$1F", 31, 31},
    {"$1f", 31, 31},
    {"-$1F", 0, -31},
    {"%101", 5, 5},
    {"%102", 0, 0},
    {"$G", 0, 0},
    {"+-5", 0, 0},
    {"65535", 65535, 65535},
    {"65536", 65536, 65536},
    // Past 32 bits a number does not convert: 0, never a partial value.
    {"2147483647", 2147483647u, 2147483647},
    {"2147483648", 2147483648u, 0},
    {"-2147483648", 0, INT32_MIN},
    {"-2147483649", 0, 0},
    {"4294967295", 4294967295u, 0},
    {"4294967296", 0, 0},
    {"$FFFFFFFF", 4294967295u, 0},
    {"$100000000", 0, 0},
    {"99999999999999999999999", 0, 0},
};

TEST(NumberEntry, FollowsTheRule) {
  for (const auto &c : cases) {
    // The text is in the message because all rows share this line; a failed row does not stop the
    // rest.
    EXPECT_EQ(num_unsigned(c.text), c.unsigned_value) << "unsigned '" << c.text << "'";
    EXPECT_EQ(num_signed(c.text), c.signed_value) << "signed '" << c.text << "'";
  }
}

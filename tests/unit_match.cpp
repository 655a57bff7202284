// Name matching of the reset's searches: byte for byte, "*" and "?".
#include <gtest/gtest.h>

#include "match.h"

TEST(Match, Table) {
  const struct {
    const char *pattern, *name;
    bool match;
  } cases[] = {
      {"*.nws", "a.nws", true},
      {"*.nws", ".nws", true},  // a leading dot is ordinary
      {"*.nws", "a.b.nws", true},
      {"*.nws", "x.nws.nws", true},
      {"*.nws", "OLD.NWS", false},  // case counts
      {"*.nws", "a.nwsx", false},
      {"*.nws", "nws", false},
      {"*.nws", "a.nw", false},
      {"*.nws", ".", false},
      {"*.nws", "..", false},
      {"*.npl", "x.npl", true},
      {"cities?.dat", "cities1.dat", true},
      {"cities?.dat", "citiesX.dat", true},
      {"cities?.dat", "cities..dat", true},  // "?" takes the dot too
      {"cities?.dat", "cities.dat", false},
      {"cities?.dat", "cities12.dat", false},
      {"cities?.dat", "CITIES1.DAT", false},
      {"cities?.dat", "cities1.dat~", false},
      {"cities?.dat", "xcities1.dat", false},
      {"cities?.dat", "cities\xc3\xa9.dat", false},  // two bytes, not one
      {"cities?.dat", "cities\xe9.dat", true},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"?", "", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYcZ", false},
      {"**.nws", "a.nws", true},
  };
  for (auto &c : cases) EXPECT_EQ(match(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

// Backtracking stays linear: a long name that almost matches does not hang.
TEST(Match, LongNearMiss) {
  std::string name(4000, 'a');
  EXPECT_FALSE(match("*a*a*a*a*a*b", name));
  EXPECT_TRUE(match("*a*a*a*a*a*", name));
}

// Texts between UTF-8 and code page 437: a stored byte comes back through
// its escape, never through the glyph a screen shows for a control byte.
#include <gtest/gtest.h>

#include <cstddef>

#include "ctl.h"
#include "ctlrun.h"
#include "fixtures.h"

TEST(CtlText, EveryByteComesBack) {
  for (int b = 0; b < 256; b++) {
    std::string one(1, static_cast<char>(b)), back, why;
    std::string exact = to_utf8(one, false);
    ASSERT_TRUE(to_cp437(exact, back, why, true)) << b << ": " << why;
    EXPECT_EQ(back, one) << b;
    // The glyph of a control byte is refused, naming it; any other glyph is
    // the byte.
    bool control = b < 32 || b == 127;
    EXPECT_EQ(to_cp437(to_utf8(one), back, why), !control || b == 0) << b;
    if (control && b) EXPECT_NE(why.find("glyph of control byte " + std::to_string(b)), std::string::npos) << why;
    else EXPECT_EQ(back, b ? one : " ");
  }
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
      {"N \xe2\x86\x92 O", "\xe2\x86\x92 (U+2192) at character 3 is the glyph of control byte 26"},
      {"z\xcc\x8c", "(U+030C) is not in code page 437"},  // a mark that composes nothing
  };
  for (auto &c : cases) {
    std::string out, why;
    EXPECT_FALSE(to_cp437(c.utf8, out, why)) << c.utf8;
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

// Decomposed letters as some systems paste them.
TEST(CtlText, DecomposedLettersComposed) {
  const struct {
    const char *utf8, *cp437;
  } cases[] = {
      {"e\xcc\x81", "\x82"},            // e + U+0301: é
      {"A\xcc\x8a", "\x8f"},            // A + ring: Å
      {"\xe2\x84\xab", "\x8f"},        // the Ångström sign: Å
      {"n\xcc\x83o", "\xa4o"},          // ñ
      {"Cafe\xcc\x81", "Caf\x82"},      // as umbrsetup's field composes it
      {"\xe2\x84\xa6", "\xea"},          // the Ohm sign: Ω
  };
  for (auto &c : cases) {
    std::string out, why;
    ASSERT_TRUE(to_cp437(c.utf8, out, why)) << why;
    EXPECT_EQ(out, c.cp437);
  }
}

// Whatever the bytes, the quoted form holds nothing a terminal acts on: no
// C0 or C1 control, no byte that is not UTF-8 (a lone 0x9B is CSI).
TEST(CtlText, QuotedFormIsInert) {
  EXPECT_EQ(quote("a\x9b" "1m"), "\"a\\x9B1m\"");
  EXPECT_EQ(quote("a\xc2\x9b" "1m"), "\"a\\u009B1m\"");
  EXPECT_EQ(quote("\x1b]0;x\x07"), "\"\\x1B]0;x\\x07\"");
  EXPECT_EQ(quote("\x1b", true), "\"\\u001B\"");
  EXPECT_EQ(named("users.dat"), "users.dat");
  EXPECT_EQ(named("caf\xc3\xa9.nws"), "caf\xc3\xa9.nws");
  EXPECT_EQ(named("x\x9b.nws"), "\"x\\x9B.nws\"");
  for (int b = 0; b < 256; b++) {
    std::string q = quote(std::string("a") + static_cast<char>(b) + "b");
    for (char c : q) {
      auto u = static_cast<unsigned char>(c);
      EXPECT_FALSE(u < 0x20 || u == 0x7f) << b;
    }
    std::string back, why;
    EXPECT_TRUE(to_cp437(q, back, why)) << b << why;  // valid UTF-8 throughout
  }
}

// In TOML only an escape stores a control character; one typed as it is
// (a tab, a line break inside a multi-line string) is refused, naming the
// key, and nothing is written. The line breaks that TOML itself takes out
// are no characters of the value.
TEST(CtlText, ControlCharactersOnlyFromEscapes) {
  const struct {
    std::string value;   // bbs-name's TOML spelling
    std::string stored;  // the text stored, or
    const char *why;     // a part of the refusal
  } cases[] = {
      // basic
      {"\"a\\tb\"", "a\tb", nullptr},
      {"\"\\u0009\\u000A\\u001B\\u007F\\u0000\"", std::string("\t\n\x1b\x7f\0", 5), nullptr},
      {"\"a\tb\"", "", "node.1.bbs-name: a tab (U+0009) typed as it is; only an escape (\\t or \\u0009)"},
      // literal: a backslash is itself
      {"'a\\tb'", "a\\tb", nullptr},
      {"'a\tb'", "", "a tab (U+0009) typed as it is"},
      // multi-line basic
      {"\"\"\"Night\nOwl\"\"\"", "", "node.1.bbs-name: a line break (U+000A) typed as it is; only an escape (\\n or \\u000A)"},
      {"\"\"\"Night\\nOwl\"\"\"", "Night\nOwl", nullptr},
      // the line break that TOML drops after the opening quotes is not typed
      {"\"\"\"\nA\\tB\"\"\"", "A\tB", nullptr},
      {"\"\"\"\r\nA\\tB\"\"\"", "A\tB", nullptr},
      {"\"\"\"Night \\\n \t\n   Owl\"\"\"", "Night Owl", nullptr},
      {"\"\"\"Night \\  \r\n\tOwl\"\"\"", "Night Owl", nullptr},
      {"\"\"\"a\\\\\nb\"\"\"", "", "a line break (U+000A)"},  // an escaped backslash ends no line
      {"\"\"\"a\tb\"\"\"", "", "a tab (U+0009)"},
      // multi-line literal
      {"'''\nNight Owl'''", "Night Owl", nullptr},
      {"'''\r\nNight Owl'''", "Night Owl", nullptr},
      {"'''Night\nOwl'''", "", "a line break (U+000A)"},
      {"'''Night\r\nOwl'''", "", "a carriage return (U+000D)"},
      {"'''Night\\\nOwl'''", "", "a line break (U+000A)"},  // no line-ending backslash in a literal
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.value);
    term::Dir d;
    std::string rec = term::DefaultRec();
    term::write_file(d.at("umbr1.dat"), rec);
    // The value far along a long line, behind letters of two bytes each.
    std::string e20;
    for (int k = 0; k < 20; k++) e20 += "\xc3\xa9";
    std::string text = "[node]\n1 = { sysop-name = \"" + e20 + "\"," + std::string(300, ' ') + "bbs-name = " + c.value + " }\n";
    ctl::Result r = ctl::Ctl(d.path, {"import", "-"}, text);
    if (c.why) {
      EXPECT_EQ(r.status, 2);
      EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
      EXPECT_EQ(term::read_file(d.at("umbr1.dat")), rec);
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(term::read_file(d.at("umbr1.dat")).substr(offsetof(TCONFIGREC, BBSNAME), c.stored.size() + 1),
                std::string(1, static_cast<char>(c.stored.size())) + c.stored);
    }
  }
}

// A record holding every control byte comes back whole through its export.
TEST(CtlText, EveryControlByteComesBackThroughAnExport) {
  term::Dir a, b;
  std::string rec = term::DefaultRec(), controls;
  for (int c = 0; c < 32; c++) controls += static_cast<char>(c);
  controls += '\x7f';
  rec.replace(offsetof(TCONFIGREC, BBSNAME), 34, std::string(1, 33) + controls);                   // bbs-name, 33 of 40
  rec.replace(offsetof(TCONFIGREC, INITS), 21, std::string(1, 20) + controls.substr(12, 20));  // modem-init
  term::write_file(a.at("umbr1.dat"), rec);
  term::write_file(b.at("umbr1.dat"), term::DefaultRec());
  ctl::Result e = ctl::Ctl(a.path, {"export"});
  ASSERT_EQ(e.status, 0);
  ctl::Result r = ctl::Ctl(b.path, {"import", "-"}, e.out);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(term::read_file(b.at("umbr1.dat")), rec);
}

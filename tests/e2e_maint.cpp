// The maintenance screen through a real terminal: "Heal Everything?" shown,
// toggled and saved, and left without a write.
#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"

using term::MenuUp;
using term::MTime;
using term::long_ago;
using term::Session;
using term::WriteOld;

namespace {

const int green = 2, red = 4, white = 15;

// Builds a whole 514-byte file image with heal in byte 0. The filler runs from 3 to 252 (k = 249
// gives 252, k = 250 gives 3 again), so it never holds 0 or 1, and a toggle that lands on the
// wrong byte shows up in a whole-file compare.
std::string Maint(unsigned char heal) {
  std::string b(514, 0);
  b[0] = static_cast<char>(heal);
  for (int k = 1; k < 514; k++) b[static_cast<std::size_t>(k)] = static_cast<char>(k % 250 + 3);
  return b;
}

// Reads the file afresh on each call, so it gives what is on disk and not what the screen claims.
// On an empty file at(0) throws, which fails the test.
unsigned Byte0(Session &s) { return static_cast<unsigned char>(term::read_file(s.path("maint.dat")).at(0)); }

}  // namespace

TEST(Maintenance, FirstRunShowsTrueAndAToggles) {
  Session s({"3"});
  ASSERT_TRUE(MenuUp(s));
  // Checked before B is sent: the file with its default of true comes from start-up, not from
  // opening the screen.
  EXPECT_EQ(term::read_file(s.path("maint.dat")), std::string("\x01", 1) + std::string(513, '\0'));
  s.send("B");
  ASSERT_TRUE(s.wait_text(term::MaintRow('A'), "True")) << s.screen();
  // The wait above ends as soon as "True" appears, while the rows below it may still be on their
  // way.
  ASSERT_TRUE(s.wait_idle());
  EXPECT_EQ(s.text(1, term::MaintHeadingRow(), 18), "Maintenance Stuff ");
  EXPECT_EQ(s.fg(1, term::MaintHeadingRow()), white);
  EXPECT_EQ(s.text(1, term::MaintRow('A'), 28), "A Heal Everything?    True  ");
  EXPECT_EQ(s.fg(1, term::MaintRow('A')), green);
  EXPECT_EQ(s.fg(3, term::MaintRow('A')), red);
  EXPECT_EQ(s.fg(23, term::MaintRow('A')), white);
  EXPECT_EQ(s.row(term::MaintRow('A') + 1), std::string(80, ' '));
  EXPECT_EQ(s.row(term::MaintRow('A') + 2), std::string(80, ' '));
  EXPECT_EQ(s.text(1, term::MaintRow('Q'), 23), "Q Quit                 ");
  EXPECT_EQ(s.fg(1, term::MaintRow('Q')), green);
  EXPECT_EQ(s.fg(3, term::MaintRow('Q')), red);
  EXPECT_EQ(s.cursor(), std::make_pair(23, term::MaintRow('Q')));
  EXPECT_EQ(s.pen_fg(), red);

  s.send("A");
  ASSERT_TRUE(s.wait_text(term::MaintRow('A'), "Heal Everything?    False")) << s.screen();
  // Read with no further wait, so the program has to save before it paints the new value.
  EXPECT_EQ(Byte0(s), 0u);
  s.send("a");
  ASSERT_TRUE(s.wait_text(term::MaintRow('A'), "Heal Everything?    True")) << s.screen();
  EXPECT_EQ(Byte0(s), 1u);
  EXPECT_EQ(term::read_file(s.path("maint.dat")).size(), 514u);
  s.send("q");
  ASSERT_TRUE(MenuUp(s)) << s.screen();
  EXPECT_EQ(s.text(1, term::MenuRow('A'), 20), "A Node configuration");
}

// Any non-zero byte is true; a toggle writes only 0 or 1 and leaves every
// other byte as it came.
TEST(Maintenance, NonZeroIsTrueAndTogglesToZeroThenOne) {
  // Values other than 1 tell a logical not from a flipped low bit: 2 would become 3 and still show
  // True.
  for (int heal : {2, 7}) {
    term::Dir d;
    WriteOld(d.at("maint.dat"), Maint(static_cast<unsigned char>(heal)));
    term::Options o;
    o.dir = d.path;
    Session s(o);
    ASSERT_TRUE(MenuUp(s));
    // Has to come before the first toggle, which writes the file and moves its time stamp.
    EXPECT_EQ(MTime(d.at("maint.dat")), long_ago) << "loading rewrote the file";
    s.send("B");
    ASSERT_TRUE(s.wait_text(term::MaintRow('A'), "Heal Everything?    True")) << s.screen();
    s.send("A");
    ASSERT_TRUE(s.wait_text(term::MaintRow('A'), "Heal Everything?    False")) << s.screen();
    EXPECT_EQ(term::read_file(d.at("maint.dat")), Maint(0));
    s.send("A");
    ASSERT_TRUE(s.wait_text(term::MaintRow('A'), "Heal Everything?    True")) << s.screen();
    EXPECT_EQ(term::read_file(d.at("maint.dat")), Maint(1)) << "from " << heal;
  }
}

TEST(Maintenance, ZeroShowsFalse) {
  term::Dir d;
  WriteOld(d.at("maint.dat"), Maint(0));
  term::Options o;
  o.dir = d.path;
  Session s(o);
  ASSERT_TRUE(MenuUp(s));
  s.send("B");
  ASSERT_TRUE(s.wait_text(term::MaintRow('A'), "A Heal Everything?    False")) << s.screen();
}

TEST(Maintenance, QLeavesWithoutWriting) {
  term::Dir d;
  WriteOld(d.at("maint.dat"), Maint(1));
  term::Options o;
  o.dir = d.path;
  Session s(o);
  ASSERT_TRUE(MenuUp(s));
  for (const char *q : {"Q", "q"}) {
    s.send("B");
    ASSERT_TRUE(s.wait_text(term::MaintHeadingRow(), "Maintenance Stuff")) << s.screen();
    s.send(q);
    ASSERT_TRUE(MenuUp(s)) << s.screen();
  }
  s.send("Q");
  EXPECT_EQ(s.wait_exit(), 0);
  // Looked at after the exit, so a write on leaving the screen or on ending the program would be
  // caught too.
  EXPECT_EQ(MTime(d.at("maint.dat")), long_ago);
  EXPECT_EQ(term::read_file(d.at("maint.dat")), Maint(1));
}

// Enter, Escape, digits, other letters, an arrow and a function key do
// nothing: no toggle, no repaint, no leaving.
TEST(Maintenance, OtherKeysAreIgnored) {
  Session s({"3"});
  ASSERT_TRUE(MenuUp(s));
  s.send("B");
  ASSERT_TRUE(s.wait_text(term::MaintRow('A'), "True"));
  std::size_t m = s.mark();
  // The literal is split after \x1b because a hex escape would swallow the 1 as a further digit.
  // The arrow sequence ends in the letter A: taken for the key, it would toggle once more and the
  // closing A would bring back True.
  s.send(std::string("\r\x1b" "1ZB\x1b[A\x1bOP\x1b[15~ ") + "A");
  ASSERT_TRUE(s.wait_text(term::MaintRow('A'), "Heal Everything?    False")) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  std::string out = s.since(m);
  // One clear is expected, from the closing A; the clear for B was sent before the mark.
  std::size_t first = out.find("\x1b[2J");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(out.find("\x1b[2J", first + 1), std::string::npos) << "painted more than once";
  EXPECT_EQ(s.text(1, term::MaintHeadingRow(), 17), "Maintenance Stuff");
  EXPECT_EQ(s.text(1, term::MaintRow('Q'), 6), "Q Quit");
  EXPECT_EQ(Byte0(s), 0u);
}

// The program shell through a real terminal: start-up, the main menu, the
// delay entry, the usage screen and every way out.
#include <gtest/gtest.h>
#include <signal.h>

#include "term.h"

using term::Session;

namespace {

const int GREEN = 2, RED = 4, LIGHTGREY = 7, GREY = 8, WHITE = 15, BLACK = 0;

bool MenuUp(Session &s) { return s.wait_text(10, "Umbravel a19 Setup program"); }

}  // namespace

TEST(MainMenu, PaintsEveryEntryInItsColours) {
  Session s({"3"});
  ASSERT_TRUE(MenuUp(s)) << s.screen();
  const struct {
    int row;
    const char *key, *label;
  } rows[] = {{1, "A", " Node configuration  "}, {2, "B", " Maintenance configuration   "},
              {3, "G", " Game configuration   "}, {4, "L", " Redo lockfile "},
              {5, "R", " Reset Game"},           {6, "D", " Delay instead of pause? "},
              {8, "Q", " Quit                "}};
  for (auto &r : rows) {
    EXPECT_EQ(s.text(1, r.row, 1), r.key) << "row " << r.row;
    EXPECT_EQ(s.fg(1, r.row), GREEN) << "row " << r.row;
    int len = static_cast<int>(std::string(r.label).size());
    EXPECT_EQ(s.text(2, r.row, len), r.label) << "row " << r.row;
    for (int c = 2; c < 2 + len; c++) {
      if (r.label[c - 2] == ' ') continue;  // a blank shows no colour
      EXPECT_EQ(s.fg(c, r.row), RED) << "row " << r.row << " col " << c;
    }
    for (int c = 1; c <= 80; c++) EXPECT_EQ(s.bg(c, r.row), BLACK) << "row " << r.row;
  }
  EXPECT_EQ(s.text(27, 6, 6), "Nope! ");
  EXPECT_EQ(s.fg(27, 6), WHITE);
  EXPECT_EQ(s.row(7), std::string(80, ' '));
  EXPECT_EQ(s.row(9), std::string(80, ' '));
  EXPECT_EQ(s.text(1, 10, 27), "Umbravel a19 Setup program ");
  EXPECT_EQ(s.fg(1, 10), GREY);
  EXPECT_EQ(s.cursor(), std::make_pair(27, 10));
}

TEST(MainMenu, DelayEntryShowsAndSavesTheDelay) {
  Session s({"3"});
  ASSERT_TRUE(MenuUp(s));
  s.send("D");
  ASSERT_TRUE(s.wait_text(6, "] ms")) << s.screen();
  // The field: grey brackets around five dots, white and light grey in turn.
  EXPECT_EQ(s.text(27, 6, 10), "[·····] ms");
  const int want[] = {GREY, WHITE, LIGHTGREY, WHITE, LIGHTGREY, WHITE, GREY, GREY, GREY, GREY};
  for (int k = 0; k < 10; k++) {
    if (k == 7) continue;  // the blank of " ms"
    EXPECT_EQ(s.fg(27 + k, 6), want[k]) << "col " << 27 + k;
  }
  EXPECT_EQ(s.cursor(), std::make_pair(28, 6));
  s.send("250");
  ASSERT_TRUE(s.wait_text(6, "[250··] ms"));
  EXPECT_EQ(s.fg(28, 6), GREY);  // the echo is grey
  s.send("\r");
  ASSERT_TRUE(s.wait_text(6, "Delay instead of pause? 250 ms")) << s.screen();
  EXPECT_EQ(s.fg(27, 6), WHITE);
  std::string f = term::read_file(s.path("umbr3.dat"));
  ASSERT_EQ(f.size(), 194u);
  EXPECT_EQ(static_cast<unsigned char>(f[142]), 0xFA);
  EXPECT_EQ(static_cast<unsigned char>(f[143]), 0x00);
  s.send("Q");
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_TRUE(s.mode_restored());
  EXPECT_EQ(s.row(6).substr(0, 30), "D Delay instead of pause? 250 ");
  EXPECT_EQ(s.text(1, 10, 26), "Umbravel a19 Setup program");
  EXPECT_EQ(s.pen_fg(), LIGHTGREY);
  EXPECT_EQ(s.pen_bg(), BLACK);
}

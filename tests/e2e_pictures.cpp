// The pictures of the README are the program's own screens. Each test paints
// one screen and compares it with its committed picture; with
// UMBR_UPDATE_PICTURES=1 it writes the picture instead. Everything on them
// is fixed (names, node, values, a door path that exists nowhere), so a
// picture changes only when what the program paints does.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fixtures.h"

using term::MenuUp;
using term::Session;

namespace {

const std::string clear = "\x1b[H\x1b[2J";

void Picture(const std::string &svg, const std::string &name, const std::string &screen) {
  std::string path = std::string(PICTURES_DIR) + "/" + name + ".svg";
  const char *update = std::getenv("UMBR_UPDATE_PICTURES");
  if (update && *update == '1') {
    term::write_file(path, svg, 0644);
    return;
  }
  ASSERT_TRUE(term::exists(path)) << path << " is missing: run docs/pictures.sh";
  EXPECT_EQ(term::read_file(path), svg) << name << " no longer matches the program: run docs/pictures.sh\n"
                                        << screen;
}

void Picture(const Session &s, const std::string &name) { Picture(s.svg(), name, s.screen()); }

// Node 3 of the Night Owl BBS, with its node screen up.
void NightOwl(Session &s) {
  ASSERT_TRUE(MenuUp(s)) << s.screen();
  s.send("A");
  ASSERT_TRUE(s.wait_text(term::NodeFooterRow(), "Editing node: 3")) << s.screen();
  s.send("AAda\rBNight Owl BBS\rK60\r");
  ASSERT_TRUE(s.wait([&] { return s.text(28, term::NodeRow('K'), 3) == "60 " && s.text(28, term::NodeRow('B'), 13) == "Night Owl BBS"; }))
      << s.screen();
  ASSERT_TRUE(s.wait_idle());
}

}  // namespace

TEST(Pictures, MainMenu) {
  Session s({"3"});
  ASSERT_TRUE(MenuUp(s));
  s.send("D250\r");
  ASSERT_TRUE(s.wait_text(term::MenuRow('D'), "250 ms"));
  ASSERT_TRUE(s.wait_idle());
  Picture(s, "main-menu");
}

TEST(Pictures, DelayEntry) {
  Session s({"3"});
  ASSERT_TRUE(MenuUp(s));
  s.send("D25");
  ASSERT_TRUE(s.wait([&] { return s.text(28, term::MenuRow('D'), 2) == "25"; })) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  Picture(s, "delay-entry");
}

TEST(Pictures, Node) {
  Session s({"3"});
  NightOwl(s);
  Picture(s, "node");
}

TEST(Pictures, DoorType) {
  Session s({"3"});
  NightOwl(s);
  s.send("D");
  ASSERT_TRUE(s.wait_text(term::DoorQuestionRow(), "Choose a door type...")) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  Picture(s, "door-type");
}

// A directory that is surely missing, and N, so that nothing is created.
TEST(Pictures, DoorPath) {
  Session s({"3"});
  NightOwl(s);
  s.send("E/nonexistent/nightowl/doors\r");
  ASSERT_TRUE(s.wait_text(term::NodeRow('E') + 1, "Create directory? [Y/n]?")) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  Picture(s, "door-path");
  s.send("N");
  ASSERT_TRUE(s.wait_text(term::NodeRow('E'), "/nonexistent/nightowl/doors/")) << s.screen();
  ASSERT_TRUE(s.wait_text(term::NodeFooterRow(), "Editing node: 3")) << s.screen();
  EXPECT_FALSE(term::exists("/nonexistent"));
}

TEST(Pictures, Maintenance) {
  Session s({"3"});
  ASSERT_TRUE(MenuUp(s));
  s.send("B");
  ASSERT_TRUE(s.wait_text(term::MaintRow('Q'), "Quit")) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  Picture(s, "maintenance");
}

TEST(Pictures, Game) {
  Session s({"3"});
  ASSERT_TRUE(MenuUp(s));
  s.send("G");
  ASSERT_TRUE(s.wait_text(term::GameRow('Q'), "Quit")) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  Picture(s, "game");
}

TEST(Pictures, GameRecovery) {
  Session s({"3"});
  ASSERT_TRUE(MenuUp(s));
  s.send("G");
  ASSERT_TRUE(s.wait_text(term::GameRow('Q'), "Quit")) << s.screen();
  s.send("C4");
  ASSERT_TRUE(s.wait_text(25, "0 to disable recovery")) << s.screen();
  ASSERT_TRUE(s.wait([&] { return s.text(27, term::GameRow('C'), 1) == "4"; })) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  Picture(s, "game-recovery");
}

TEST(Pictures, GameFormula) {
  Session s({"3"});
  ASSERT_TRUE(MenuUp(s));
  s.send("G");
  ASSERT_TRUE(s.wait_text(term::GameRow('Q'), "Quit")) << s.screen();
  s.send("A2L:7");
  ASSERT_TRUE(s.wait_text(25, "To multiply")) << s.screen();
  ASSERT_TRUE(s.wait([&] { return s.text(27, term::GameRow('A'), 4) == "2L:7"; })) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  Picture(s, "game-formula");
}

TEST(Pictures, Lockfile) {
  Session s({"3"});
  ASSERT_TRUE(MenuUp(s));
  s.send("L");
  ASSERT_TRUE(s.wait_text(2, "Done! Press any key to continue...")) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  Picture(s, "lockfile");
}

// The menu paints over the reset's rows at once: its picture is the output
// up to the menu's own clear, replayed.
TEST(Pictures, Reset) {
  term::Dir dir;
  for (auto n : {"users.dat", "users.idx", "email.jdt", "email.jdx", "email.jhr", "email.jlr", "daily.nws",
                 "weekly.nws", "ada.npl", "cities1.dat", "cities2.dat"})
    term::write_file(dir.at(n), n);
  term::Options o;
  o.args = {"3"};
  o.dir = dir.path;
  Session s(o);
  ASSERT_TRUE(MenuUp(s));
  std::size_t m = s.mark();
  s.send("R");
  ASSERT_TRUE(s.wait([&] {
    std::size_t a = s.output().find(clear, m);
    return a != std::string::npos && s.output().find(clear, a + 1) != std::string::npos;
  })) << s.screen();
  ASSERT_TRUE(MenuUp(s));
  ASSERT_TRUE(s.wait_idle());
  std::size_t menu = s.output().find(clear, s.output().find(clear, m) + 1);
  term::Replay r(std::string_view(s.output()).substr(0, menu));
  std::string rows;
  for (int k = 1; k <= 5; k++) rows += r.row(k) + "\n";
  EXPECT_NE(rows.find("Removing Cities files [..] Done!"), std::string::npos) << rows;
  Picture(r.svg(), "reset", rows);
}

// Taken after the exit: the usage stays on the screen.
TEST(Pictures, Usage) {
  Session s({"?"});
  ASSERT_EQ(s.wait_exit(), 255);
  ASSERT_TRUE(s.wait_text(2, "Setup <cfgname>")) << s.screen();
  Picture(s, "usage");
}

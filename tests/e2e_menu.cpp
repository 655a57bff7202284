// The program shell through a real terminal: start-up, the main menu, the
// delay entry, the usage screen and every way out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <thread>
#include <signal.h>

#include "fixtures.h"
#include "mudvar.h"

using term::MenuUp;
using term::Session;

namespace {

const int green = 2, red = 4, light_grey = 7, grey = 8, white = 15, black = 0;
const int own = -1;  // the terminal's own colour

}  // namespace

TEST(MainMenu, PaintsEveryEntryInItsColours) {
  Session s({"3"});
  ASSERT_TRUE(MenuUp(s)) << s.screen();
  const struct {
    char key;
    const char *label;
  } keys[] = {{'A', " Node configuration  "}, {'B', " Maintenance configuration   "},
              {'G', " Game configuration   "}, {'L', " Redo lockfile "},
              {'R', " Reset Game"},           {'D', " Delay instead of pause? "},
              {'Q', " Quit                "}};
  for (auto &r : keys) {
    int row = term::MenuRow(r.key);
    EXPECT_EQ(s.text(1, row, 1), std::string(1, r.key)) << "row " << row;
    EXPECT_EQ(s.fg(1, row), green) << "row " << row;
    int len = static_cast<int>(std::string(r.label).size());
    EXPECT_EQ(s.text(2, row, len), r.label) << "row " << row;
    for (int c = 2; c < 2 + len; c++) {
      if (r.label[c - 2] == ' ') continue;  // a blank shows no colour
      EXPECT_EQ(s.fg(c, row), red) << "row " << row << " col " << c;
    }
    for (int c = 1; c <= 80; c++) EXPECT_EQ(s.bg(c, row), black) << "row " << row;
  }
  EXPECT_EQ(s.text(27, term::MenuRow('D'), 6), "Nope! ");
  EXPECT_EQ(s.fg(27, term::MenuRow('D')), white);
  EXPECT_EQ(s.row(term::MenuRow('D') + 1), std::string(80, ' '));
  EXPECT_EQ(s.row(term::MenuRow('Q') + 1), std::string(80, ' '));
  EXPECT_EQ(s.text(1, term::MenuTitleRow(), 27), "Umbravel a19 Setup program ");
  EXPECT_EQ(s.fg(1, term::MenuTitleRow()), grey);
  EXPECT_EQ(s.cursor(), std::make_pair(27, term::MenuTitleRow()));
}

TEST(MainMenu, DelayEntryShowsAndSavesTheDelay) {
  Session s({"3"});
  ASSERT_TRUE(MenuUp(s));
  s.send("D");
  ASSERT_TRUE(s.wait_text(term::MenuRow('D'), "] ms")) << s.screen();
  // The field: grey brackets around five dots, white and light grey in turn.
  EXPECT_EQ(s.text(27, term::MenuRow('D'), 10), "[·····] ms");
  const int want[] = {grey, white, light_grey, white, light_grey, white, grey, grey, grey, grey};
  for (int k = 0; k < 10; k++) {
    if (k == 7) continue;  // the blank of " ms"
    EXPECT_EQ(s.fg(27 + k, term::MenuRow('D')), want[k]) << "col " << 27 + k;
  }
  EXPECT_EQ(s.cursor(), std::make_pair(28, term::MenuRow('D')));
  s.send("250");
  ASSERT_TRUE(s.wait_text(term::MenuRow('D'), "[250··] ms"));
  EXPECT_EQ(s.fg(28, term::MenuRow('D')), grey);  // the echo is grey
  s.send("\r");
  ASSERT_TRUE(s.wait_text(term::MenuRow('D'), "Delay instead of pause? 250 ms")) << s.screen();
  EXPECT_EQ(s.fg(27, term::MenuRow('D')), white);
  std::string f = term::read_file(s.path("umbr3.dat"));
  ASSERT_EQ(f.size(), sizeof(TCONFIGREC));
  EXPECT_EQ(static_cast<unsigned char>(f[offsetof(TCONFIGREC, DELAY)]), 0xFA);
  EXPECT_EQ(static_cast<unsigned char>(f[offsetof(TCONFIGREC, DELAY) + 1]), 0x00);
  s.send("Q");
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_TRUE(s.mode_restored());
  EXPECT_EQ(s.row(term::MenuRow('D')).substr(0, 30), "D Delay instead of pause? 250 ");
  EXPECT_EQ(s.text(1, term::MenuTitleRow(), 26), "Umbravel a19 Setup program");
  EXPECT_EQ(s.pen_fg(), own);  // the terminal's own light grey on black
  EXPECT_EQ(s.pen_bg(), own);
}

TEST(MainMenu, UsageScreenExits255AndTouchesNoFile) {
  for (const char *arg : {"?", "help"}) {
    Session s({arg});
    EXPECT_EQ(s.wait_exit(), 255) << arg;
    EXPECT_EQ(s.row(1).substr(0, 7), "Usage: ");
    EXPECT_EQ(s.row(2).substr(0, 22), "      Setup <cfgname> ");
    EXPECT_EQ(s.fg(1, 1), light_grey);
    EXPECT_TRUE(s.mode_restored());
    for (const char *f : {"umbr0.dat", "maint.dat", "setup.dat", "lockfile.lck"})
      EXPECT_FALSE(term::exists(s.path(f))) << arg << " made " << f;
  }
}

// The first argument picks the node, by the number entry rule; the node's
// file is created at start-up.
TEST(MainMenu, ArgumentPicksTheNode) {
  const struct {
    std::vector<std::string> args;
    const char *file;
  } cases[] = {
      {{}, "umbr0.dat"},         {{"12"}, "umbr12.dat"},     {{" 12"}, "umbr12.dat"},
      {{"12 "}, "umbr0.dat"},    {{"12abc"}, "umbr0.dat"},   {{"+5"}, "umbr5.dat"},
      {{"-3"}, "umbr-3.dat"},    {{"$1F"}, "umbr31.dat"},    {{"65535"}, "umbr-1.dat"},
      {{"HELP"}, "umbr0.dat"},   {{"Help"}, "umbr0.dat"},    {{"7", "9"}, "umbr7.dat"},
  };
  for (auto &c : cases) {
    Session s(c.args);
    ASSERT_TRUE(MenuUp(s)) << c.file << "\n" << s.screen();
    EXPECT_EQ(term::read_file(s.path(c.file)).size(), sizeof(TCONFIGREC)) << c.file;
    s.send("q");
    EXPECT_EQ(s.wait_exit(), 0);
  }
}

TEST(MainMenu, DelayEntryFollowsTheNumberRule) {
  const struct {
    const char *typed, *shown;
  } cases[] = {{"", "Nope!"},         {"abc", "Nope!"},      {"-5", "Nope!"},
               {"0", "Nope!"},        {"65535", "65535 ms"}, {"65536", "Nope!"},
               {" 100", "100 ms"},    {"100 ", "Nope!"},     {"$1F", "31 ms"}};
  Session s({"1"});
  ASSERT_TRUE(MenuUp(s));
  for (auto &c : cases) {
    s.send("d");  // lower case acts like upper case
    ASSERT_TRUE(s.wait_text(term::MenuRow('D'), "] ms")) << s.screen();
    s.send(std::string(c.typed) + "\r");
    std::string want = std::string("pause? ") + c.shown + " ";
    ASSERT_TRUE(s.wait([&] { return s.row(term::MenuRow('D')).find(want) != std::string::npos && s.row(term::MenuTitleRow()).find("Umbravel") == 0; }))
        << "typed '" << c.typed << "'\n" << s.screen();
  }
}

TEST(MainMenu, LongDelayEntryRunsOnOverTheFieldAndIsReadWhole) {
  Session s({"1"});
  ASSERT_TRUE(MenuUp(s));
  s.send("D0000250");
  ASSERT_TRUE(s.wait_text(term::MenuRow('D'), "[0000250ms")) << s.screen();
  s.send("\r");
  ASSERT_TRUE(s.wait_text(term::MenuRow('D'), "pause? 250 ms")) << s.screen();
}

TEST(MainMenu, BackspaceTakesBackTheLastCharacter) {
  Session s({"1"});
  ASSERT_TRUE(MenuUp(s));
  s.send("D12");
  ASSERT_TRUE(s.wait_text(term::MenuRow('D'), "[12···] ms"));
  s.send("\x7f");
  ASSERT_TRUE(s.wait_text(term::MenuRow('D'), "[1····] ms")) << s.screen();
  EXPECT_EQ(s.fg(29, term::MenuRow('D')), light_grey);  // the dot comes back in its own colour
  EXPECT_EQ(s.cursor(), std::make_pair(29, term::MenuRow('D')));
  s.send("\b\b\b5\r");  // more backspaces than characters do nothing more
  ASSERT_TRUE(s.wait_text(term::MenuRow('D'), "pause? 5 ms")) << s.screen();
}

TEST(MainMenu, ControlsAndKeySequencesAreNeverTyped) {
  Session s({"1"});
  ASSERT_TRUE(MenuUp(s));
  s.send("D");
  ASSERT_TRUE(s.wait_text(term::MenuRow('D'), "] ms"));
  // Arrows, Delete, F5 and Home (CSI and SS3), Ctrl-C, Tab and a lone Escape.
  s.send("4\x1b[A\x1b[3~\x1b[15~\x1bOH\x03\t");
  s.send("\x1b");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // by hand: with the 2 it would be Alt-2
  s.send("2\r");
  ASSERT_TRUE(s.wait_text(term::MenuRow('D'), "pause? 42 ms")) << s.screen();
}

TEST(MainMenu, IgnoredKeysDoNotRepaint) {
  Session s({"1"});
  ASSERT_TRUE(MenuUp(s));
  std::string before = s.screen();
  auto mark = s.mark();
  s.send("CEFZ19\r \x1b[A\x1bOP\x03");
  s.send("D");  // a key with a visible effect closes the run
  ASSERT_TRUE(s.wait_text(term::MenuRow('D'), "] ms"));
  EXPECT_EQ(s.since(mark).find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(s.screen().substr(0, before.find("\n6|")), before.substr(0, before.find("\n6|")));
  s.send("\r");
  ASSERT_TRUE(s.wait_text(term::MenuRow('D'), "Nope!"));
}

TEST(MainMenu, CtrlCEndsNothing) {
  Session s({"1"});
  ASSERT_TRUE(MenuUp(s));
  s.send("\x03\x1c\x1a");  // Ctrl-C, Ctrl-\ and Ctrl-Z are plain keys here
  s.send("D");
  ASSERT_TRUE(s.wait_text(term::MenuRow('D'), "] ms"));
  EXPECT_TRUE(s.running());
}

TEST(Terminal, ModeIsRestoredOnEveryWayOut) {
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    Session s({"1"});
    ASSERT_TRUE(MenuUp(s));
    EXPECT_FALSE(s.mode_restored()) << "raw mode while running";
    kill(s.pid(), sig);
    EXPECT_EQ(s.wait_exit(), 128 + sig);
    EXPECT_TRUE(s.mode_restored()) << "signal " << sig;
  }
  {  // half way through a delay entry
    Session s({"1"});
    ASSERT_TRUE(MenuUp(s));
    s.send("D12");
    ASSERT_TRUE(s.wait_text(term::MenuRow('D'), "[12"));
    kill(s.pid(), SIGTERM);
    EXPECT_EQ(s.wait_exit(), 128 + SIGTERM);
    EXPECT_TRUE(s.mode_restored());
  }
}

TEST(Terminal, HungUpTerminalEndsTheProgram) {
  Session s({"1"});
  ASSERT_TRUE(MenuUp(s));
  s.hangup();
  int st = s.wait_exit();
  EXPECT_NE(st, -1) << "still running after the hang-up";
  EXPECT_NE(st, 0);
}

// Without a terminal, keys are read as they come; the end of the input ends
// the program with a non-zero status and leaves the files saved.
TEST(Terminal, ScriptedInputAndEndOfInput) {
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  term::Options o;
  o.args = {"2"};
  o.in_child = [&] { dup2(keys[0], 0); close(keys[0]); close(keys[1]); };
  Session s(o);
  close(keys[0]);
  ASSERT_EQ(write(keys[1], "D77\n", 4), 4);
  ASSERT_TRUE(s.wait_text(term::MenuRow('D'), "pause? 77 ms")) << s.screen();
  close(keys[1]);
  EXPECT_EQ(s.wait_exit(), 1);
  EXPECT_TRUE(s.mode_restored());
  std::string f = term::read_file(s.path("umbr2.dat"));
  ASSERT_EQ(f.size(), sizeof(TCONFIGREC));
  EXPECT_EQ(f[offsetof(TCONFIGREC, DELAY)], 77);
}

// A stop gives the terminal back in its own mode; on the way back the
// program is raw again and paints its screen anew.
TEST(Terminal, StopAndContinue) {
  Session s({"1"});
  ASSERT_TRUE(MenuUp(s));
  s.send("D12");
  ASSERT_TRUE(s.wait_text(term::MenuRow('D'), "[12"));
  kill(s.pid(), SIGTSTP);
  auto stopped = [&] {  // the state letter of /proc/PID/stat
    std::string stat = term::read_file("/proc/" + std::to_string(s.pid()) + "/stat");
    std::size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'T';
  };
  ASSERT_TRUE(s.wait(stopped)) << "not stopped";
  EXPECT_TRUE(s.mode_restored()) << "raw mode while stopped";
  std::size_t mark = s.mark();
  kill(s.pid(), SIGCONT);
  ASSERT_TRUE(s.wait([&] { return s.since(mark).find(term::title) != std::string::npos; }))
      << "no repaint after the stop";
  ASSERT_TRUE(s.wait_idle());
  EXPECT_FALSE(s.mode_restored());
  EXPECT_EQ(s.text(27, term::MenuRow('D'), 10), "[12···] ms");
  const int want[] = {grey, grey, grey, white, light_grey, white, grey};  // echo, then the dots
  for (int k = 0; k < 7; k++) EXPECT_EQ(s.fg(27 + k, term::MenuRow('D')), want[k]) << "col " << 27 + k;
  EXPECT_EQ(s.cursor(), std::make_pair(30, term::MenuRow('D')));
  s.send("3\r");
  ASSERT_TRUE(s.wait_text(term::MenuRow('D'), "pause? 123 ms")) << s.screen();
}

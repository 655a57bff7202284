// umbrsetup and umbrctl on one data directory at the same time: no change
// that either reported done is lost, the screens follow the files, and a
// run killed at any moment leaves no record torn and no lock behind.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <future>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ctlrun.h"
#include "fixtures.h"

using term::Session;
using term::title;
using term::Str;
using term::Byte;
using term::Word;

namespace {


std::string Node(const term::Dir &d, int n) { return term::read_file(d.at("umbr" + std::to_string(n) + ".dat")); }

// Runs umbrctl once per argument list, all at the same time.
std::vector<ctl::Result> Together(const std::string &dir, const std::vector<std::vector<std::string>> &runs) {
  std::vector<std::future<ctl::Result>> started;
  for (const auto &args : runs)
    started.push_back(std::async(std::launch::async, [dir, args] { return ctl::Ctl(dir, args); }));
  std::vector<ctl::Result> done;
  for (auto &f : started) done.push_back(f.get());
  return done;
}

// umbrctl in dir, its output thrown away; the caller ends it.
pid_t Spawn(const std::string &dir, std::vector<std::string> args) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(dir.c_str()) != 0) _exit(125);
    std::vector<char *> argv = {const_cast<char *>("umbrctl")};
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(UMBRCTL_PATH, argv.data());
    _exit(126);
  }
  return pid;
}

}  // namespace

// Each screen, open while umbrctl changes its record: the screen shows the
// change with no key pressed, and a save from the screen keeps it.
TEST(Shared, ScreensShowAndKeepWhatUmbrctlChanged) {
  const struct {
    const char *what, *open;          // keys from the main menu to the screen
    int openrow;                      // a row that shows the screen is up
    const char *opentext;
    std::vector<std::string> ctl;     // the change made elsewhere
    int row;                          // where the screen shows it
    const char *shown;
    const char *keys;                 // a save of another field from the screen
    int savedrow;
    const char *saved;
    const char *file;
    std::vector<std::pair<std::size_t, std::string>> bytes;  // in the file afterwards: both changes
  } cases[] = {
      {"node", "A", term::NodeTitleRow(), title, {"set", "3", "bbs-name=FromCtl", "com-port=COM9"}, term::NodeRow('B'),
       "BBS Name                 FromCtl", "F", term::NodeRow('F'), "Multinode?               Nope!", "umbr3.dat",
       {{offsetof(TCONFIGREC, BBSNAME), "\x07" "FromCtl"}, {offsetof(TCONFIGREC, COMPORT), "\x04" "COM9"},
        {offsetof(TCONFIGREC, MULTINODE), std::string(1, '\0')}}},
      {"menu", "", term::MenuTitleRow(), title, {"set", "3", "delay=77", "bbs-name=FromCtl"}, term::MenuRow('D'),
       "pause? 77 ms", "D5\r", term::MenuRow('D'), "pause? 5 ms", "umbr3.dat",
       {{offsetof(TCONFIGREC, BBSNAME), "\x07" "FromCtl"}, {offsetof(TCONFIGREC, DELAY), std::string("\x05\0", 2)}}},
      {"game", "G", term::GameRow('Q'), "Q Quit", {"set", "game", "bp-formula=X:9", "reserved=ff"}, term::GameRow('A'),
       "formula   X:9", "B", term::GameRow('B'), "Stat Bar               Yup!", "setup.dat",
       {{offsetof(TCFG3REC, BP), "\x03" "X:9"}, {offsetof(TCFG3REC, RESERVED), "\xff"}, {offsetof(TCFG3REC, STATBAR), "\x01"}}},
      {"maint", "B", term::MaintHeadingRow(), "Maintenance", {"set", "maint", "heal-everything=no", "filler-1=7"},
       term::MaintRow('A'), "False", "A", term::MaintRow('A'), "True", "maint.dat",
       {{offsetof(TMAINTREC, HEALALL), "\x01"}, {offsetof(TMAINTREC, fill1), "\x07"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    term::Dir d;
    term::Options o;
    o.args = {"3"};
    o.dir = d.path;
    Session s(o);
    ASSERT_TRUE(term::MenuUp(s)) << s.screen();
    s.send(c.open);
    ASSERT_TRUE(s.wait_text(c.openrow, c.opentext)) << s.screen();
    ASSERT_TRUE(s.wait_idle());
    ctl::Result r = ctl::Ctl(d.path, c.ctl);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(s.wait_text(c.row, c.shown)) << s.screen();
    s.send(c.keys);
    ASSERT_TRUE(s.wait_text(c.savedrow, c.saved)) << s.screen();
    ASSERT_TRUE(s.wait_idle());
    std::string f = term::read_file(d.at(c.file));
    for (auto &[off, bytes] : c.bytes) EXPECT_EQ(f.substr(off, bytes.size()), bytes) << "at " << off;
  }
}

// Two umbrsetup sessions on the game screen: each shows what the other
// saved, and neither undoes it.
TEST(Shared, TwoSessionsKeepEachOthersSaves) {
  term::Dir d;
  term::Options o;
  o.dir = d.path;
  Session a(o), b(o);
  for (Session *s : {&a, &b}) {
    ASSERT_TRUE(term::MenuUp(*s)) << s->screen();
    s->send("G");
    ASSERT_TRUE(s->wait_text(term::GameRow('Q'), "Q Quit")) << s->screen();
  }
  a.send("C30\r");
  ASSERT_TRUE(a.wait_text(term::GameRow('C'), "30 s")) << a.screen();
  ASSERT_TRUE(b.wait_text(term::GameRow('C'), "30 s")) << b.screen();
  b.send("D40\r");
  ASSERT_TRUE(b.wait_text(term::GameRow('D'), "40 s")) << b.screen();
  ASSERT_TRUE(a.wait_text(term::GameRow('D'), "40 s")) << a.screen();
  a.send("B");
  ASSERT_TRUE(a.wait_text(term::GameRow('B'), "Yup!")) << a.screen();
  ASSERT_TRUE(b.wait_text(term::GameRow('B'), "Yup!")) << b.screen();
  std::string f = term::read_file(d.at("setup.dat"));
  EXPECT_EQ(Byte(f, 257), 30u);
  EXPECT_EQ(Byte(f, 258), 40u);
  EXPECT_EQ(Byte(f, 256), 1u);
}

// Two and three runs over thousands of nodes at once, each on its own
// field, several times: every node keeps every change.
TEST(Shared, RunsAtOnceKeepEveryChange) {
  term::Dir d;
  ASSERT_EQ(ctl::Ctl(d.path, {"set", "0-2999", "bbs-name=Start"}).status, 0);
  for (int runs : {2, 3})
    for (int round = 0; round < 3; round++) {
      SCOPED_TRACE(std::to_string(runs) + " runs, round " + std::to_string(round));
      std::string tag = std::to_string(runs) + "-" + std::to_string(round);
      std::vector<std::vector<std::string>> all = {{"set", "all", "bbs-name=B" + tag},
                                                   {"set", "0-2999", "delay=" + std::to_string(runs * 10 + round)},
                                                   {"set", "all", "sysop-name=S" + tag}};
      all.resize(static_cast<std::size_t>(runs));
      for (const ctl::Result &r : Together(d.path, all)) ASSERT_EQ(r.status, 0) << r.err;
      int lost = 0;
      for (int n = 0; n < 3000; n++) {
        std::string f = Node(d, n);
        bool ok = f.size() == sizeof(TCONFIGREC) && Str(f, offsetof(TCONFIGREC, BBSNAME)) == "B" + tag &&
                  Word(f, offsetof(TCONFIGREC, DELAY)) == static_cast<unsigned>(runs * 10 + round) &&
                  (runs < 3 || Str(f, offsetof(TCONFIGREC, SYSOPNAME)) == "S" + tag);
        if (!ok && lost++ < 3) ADD_FAILURE() << "node " << n << " lost a change";
      }
      EXPECT_EQ(lost, 0);
    }
}

// Runs killed with SIGKILL at random moments, while they create and rewrite
// records: every record is whole, old or new, and the next run and
// umbrsetup go on at once, with no lock left behind.
TEST(Shared, KilledRunsLeaveNoTornRecordAndNoLock) {
  term::Dir d;
  ASSERT_EQ(ctl::Ctl(d.path, {"set", "0-999", "bbs-name=Start"}).status, 0);
  std::string base = Node(d, 0);
  std::set<std::string> names = {"Start"};
  std::mt19937 rng(16);
  for (int k = 0; k < 12; k++) {
    std::string name = "Kill" + std::to_string(k);
    names.insert(name);
    pid_t pid = Spawn(d.path, {"set", "0-1999", "bbs-name=" + name});
    usleep(static_cast<useconds_t>(rng() % 40000));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  for (int n = 0; n < 2000; n++) {
    std::string path = d.at("umbr" + std::to_string(n) + ".dat");
    if (n >= 1000 && !term::exists(path)) continue;  // never reached
    std::string f = term::read_file(path);
    ASSERT_EQ(f.size(), sizeof(TCONFIGREC)) << "node " << n;
    EXPECT_EQ(names.count(Str(f, offsetof(TCONFIGREC, BBSNAME))), 1u) << "node " << n << ": " << Str(f, offsetof(TCONFIGREC, BBSNAME));
    EXPECT_EQ(f.substr(0, 22) + f.substr(63), base.substr(0, 22) + base.substr(63)) << "node " << n;
  }
  ctl::Result r = ctl::Ctl(d.path, {"set", "0-1999", "delay=9"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");  // no lock was waited for
  term::Options o;
  o.args = {"5"};
  o.dir = d.path;
  Session s(o);
  ASSERT_TRUE(term::MenuUp(s)) << s.screen();
  EXPECT_TRUE(s.wait_text(term::MenuRow('D'), "pause? 9 ms")) << s.screen();
  s.send("AF");
  ASSERT_TRUE(s.wait_text(term::NodeRow('F'), "Nope!")) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  std::string f = Node(d, 5);
  EXPECT_EQ(Byte(f, offsetof(TCONFIGREC, MULTINODE)), 0u);
  EXPECT_EQ(Word(f, offsetof(TCONFIGREC, DELAY)), 9u);
}

// While an input field is open, a change made elsewhere shows on the other
// lines; the field's row, its typed text and the cursor stay, and Enter
// stores the typed name beside the other program's change.
TEST(Shared, AnOpenFieldIsNotPaintedOver) {
  term::Dir d;
  ASSERT_EQ(ctl::Ctl(d.path, {"set", "3", "sysop-name=Orig", "multinode=yes"}).status, 0);
  term::Options o;
  o.args = {"3"};
  o.dir = d.path;
  Session s(o);
  ASSERT_TRUE(term::MenuUp(s)) << s.screen();
  s.send("A");
  ASSERT_TRUE(s.wait_text(term::NodeRow('A'), "Sysop Name               Orig")) << s.screen();
  s.send("B");
  ASSERT_TRUE(s.wait_idle());
  s.send("Mine");
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "[Mine")) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  const std::string field = s.row(term::NodeRow('B'));
  const auto cursor = s.cursor();
  ctl::Result r = ctl::Ctl(d.path, {"set", "3", "sysop-name=Other", "multinode=no", "bbs-name=Theirs"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(s.wait_text(term::NodeRow('A'), "Sysop Name               Other")) << s.screen();
  EXPECT_TRUE(s.wait_text(term::NodeRow('F'), "Multinode?               Nope!")) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  EXPECT_EQ(s.row(term::NodeRow('B')), field);
  EXPECT_EQ(s.cursor(), cursor);
  s.send("!\r");
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "BBS Name                 Mine!")) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  std::string f = Node(d, 3);
  EXPECT_EQ(Str(f, offsetof(TCONFIGREC, BBSNAME)), "Mine!");
  EXPECT_EQ(Str(f, offsetof(TCONFIGREC, SYSOPNAME)), "Other");
  EXPECT_EQ(Byte(f, offsetof(TCONFIGREC, MULTINODE)), 0u);
}

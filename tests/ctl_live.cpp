// The files as they are: every screen shows what its records hold when it
// is painted, a writer puts in only the fields it changes (a door type
// last), and a record's lock, and the lock table's, is held from the read to
// the write and waited for, once, when another holds it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstddef>
#include <future>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ctlrun.h"
#include "fixtures.h"

using term::Session;
using term::title;
using term::Str;
using term::Byte;
using term::Word;

namespace {


// The screens and what each shows of the changes below, from the main menu.
struct shown {
  const char *what, *open;  // keys from the main menu ("" for the menu itself)
  int row;                  // a row that shows the screen is up
  const char *up;
  std::vector<std::pair<int, const char *>> changed;  // rows that show the changes
  const char *toggle;                                 // a key that flips a shown flag
  const char *file;
  std::size_t flag;  // the flag's offset in its file
};
const shown every_screen[] = {
    {"menu", "", term::MenuTitleRow(), title, {{term::MenuRow('D'), "pause? 777 ms"}}, nullptr, "umbr3.dat", 0},
    {"node", "A", term::NodeTitleRow(), title,
     {{term::NodeRow('A'), "Sysop Name               Changed"}, {term::NodeRow('F'), "Multinode?               Nope!"}}, "F",
     "umbr3.dat", offsetof(TCONFIGREC, MULTINODE)},
    {"game", "G", term::GameRow('Q'), "Q Quit",
     {{term::GameRow('B'), "Stat Bar               Yup!"}, {term::GameRow('H'), "77 s"}}, "B", "setup.dat", 256},
    {"maint", "B", term::MaintHeadingRow(), "Maintenance", {{term::MaintRow('A'), "Heal Everything?    False"}}, "A",
     "maint.dat", 0},
};

bool Open(Session &s, const shown &c) {
  s.send(c.open);
  return s.wait_text(c.row, c.up) && s.wait_idle();
}

// Back to the main menu from any screen.
bool Back(Session &s, const shown &c) {
  if (*c.open) s.send("Q");
  return term::MenuUp(s) && s.wait_idle();
}

term::Options In3(const term::Dir &d) {
  term::Options o;
  o.args = {"3"};
  o.dir = d.path;
  return o;
}

// The environment entries that preload the tests' write watcher into a
// program, with the watcher's own settings. A sanitizer's runtime wants to
// be loaded first and refuses to start behind a preload unless told not to
// check; its other options stay as given.
std::vector<std::string> Watched(std::vector<std::string> settings) {
  const char *asan = std::getenv("ASAN_OPTIONS");
  settings.push_back("ASAN_OPTIONS=" + std::string(asan && *asan ? asan + std::string(":") : "") +
                     "verify_asan_link_order=0");
  settings.push_back("LD_PRELOAD=" WRITEWATCH_PATH);
  return settings;
}

// umbrctl as a child process with more variables in its environment, its
// standard error kept in a file.
pid_t Start(const std::string &dir, std::vector<std::string> args, const std::vector<std::string> &env,
            const std::string &err) {
  // The variables reach the program only, in place of any of the same name:
  // the test's own environment stays.
  std::vector<char *> argv = {const_cast<char *>("umbrctl")}, envp;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto replaced = [&](std::string_view have) {
    for (const std::string &e : env)
      if (have.substr(0, have.find('=') + 1) == e.substr(0, e.find('=') + 1)) return true;
    return false;
  };
  for (char **e = environ; *e; e++)
    if (!replaced(*e)) envp.push_back(*e);
  for (const std::string &e : env) envp.push_back(const_cast<char *>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(null, 1);
    dup2(e, 2);
    if (chdir(dir.c_str()) != 0) _exit(125);
    execve(UMBRCTL_PATH, argv.data(), envp.data());
    _exit(126);
  }
  return pid;
}

// The watcher's hold on the first write to file, with the test's end of it.
std::vector<std::string> HoldFirstWrite(const std::string &file, const std::string &pipe) {
  return Watched({"PRELOAD_HOLD_FILE=" + file, "PRELOAD_HOLD_PIPE=" + pipe});
}

// The test's end of the hold: opened once a program waits at it, between
// its read and its write; a byte then lets it go on.
int Holding(const std::string &pipe) {
  for (int k = 0; k < 3000; k++) {
    int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) return fd;
    usleep(10000);
  }
  return -1;
}

void Release(int fd) {
  ASSERT_EQ(write(fd, "x", 1), 1);
  close(fd);
}

// Whether another process could take the file's lock at once.
bool LockFree(const std::string &path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  bool free = flock(fd, LOCK_SH | LOCK_NB) == 0;
  close(fd);
  return free;
}

int Status(pid_t pid) {
  int st = -1;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

const char waited[] = "held by another program for 2 s; gone on without its lock";

}  // namespace

// Each screen open while umbrctl changes every record: every other screen,
// opened after, shows the files at once, with no key pressed, and a toggle
// there writes the opposite of what the file holds.
TEST(Live, EveryScreenShowsTheFilesWhenOpened) {
  for (const shown &from : every_screen) {
    SCOPED_TRACE(std::string("changed while ") + from.what + " was open");
    term::Dir d;
    Session s(In3(d));
    ASSERT_TRUE(term::MenuUp(s)) << s.screen();
    ASSERT_TRUE(Open(s, from)) << s.screen();
    for (std::vector<std::string> args : {std::vector<std::string>{"set", "3", "delay=777", "multinode=no",
                                                                   "sysop-name=Changed"},
                                          {"set", "game", "stat-bar=yes", "hp-recovery=77"},
                                          {"set", "maint", "heal-everything=no"}}) {
      ctl::Result r = ctl::Ctl(d.path, args);
      ASSERT_EQ(r.status, 0) << r.err;
    }
    ASSERT_TRUE(s.wait_idle());
    ASSERT_TRUE(Back(s, from)) << s.screen();
    for (const shown &to : every_screen) {
      if (&to == &from) continue;
      SCOPED_TRACE(std::string("then ") + to.what);
      ASSERT_TRUE(Open(s, to)) << s.screen();
      for (auto &[row, text] : to.changed) EXPECT_NE(s.row(row).find(text), std::string::npos) << s.screen();
      if (to.toggle) {
        unsigned was = Byte(term::read_file(d.at(to.file)), to.flag);
        s.send(to.toggle);
        ASSERT_TRUE(s.wait([&] { return Byte(term::read_file(d.at(to.file)), to.flag) != was; })) << s.screen();
        EXPECT_EQ(Byte(term::read_file(d.at(to.file)), to.flag), was ? 0u : 1u);
        s.send(to.toggle);  // as it was, for the screens after
        ASSERT_TRUE(s.wait([&] { return Byte(term::read_file(d.at(to.file)), to.flag) == was; })) << s.screen();
      }
      ASSERT_TRUE(Back(s, to)) << s.screen();
    }
  }
}

// Two sessions: what one saves on the node screen, the other shows when it
// opens that screen from the game screen, and its toggle undoes it.
TEST(Live, TwoSessionsShowEachOthersSaves) {
  term::Dir d;
  Session a(In3(d)), b(In3(d));
  ASSERT_TRUE(term::MenuUp(a) && term::MenuUp(b));
  ASSERT_TRUE(Open(a, every_screen[1])) << a.screen();
  ASSERT_TRUE(Open(b, every_screen[2])) << b.screen();
  a.send("FM");
  ASSERT_TRUE(a.wait_text(term::NodeRow('M'), "Enable sysop keys?       Yup!")) << a.screen();
  ASSERT_TRUE(a.wait_text(term::NodeRow('F'), "Multinode?               Nope!")) << a.screen();
  ASSERT_TRUE(a.wait_idle());
  ASSERT_TRUE(Back(b, every_screen[2])) << b.screen();
  ASSERT_TRUE(Open(b, every_screen[1])) << b.screen();
  EXPECT_EQ(b.row(term::NodeRow('F')), term::Pad("F Multinode?               Nope!"));
  EXPECT_EQ(b.row(term::NodeRow('M')), term::Pad("M Enable sysop keys?       Yup!"));
  b.send("F");
  ASSERT_TRUE(b.wait_text(term::NodeRow('F'), "Multinode?               Yup!")) << b.screen();
  ASSERT_TRUE(b.wait_idle());
  std::string f = term::read_file(d.at("umbr3.dat"));
  EXPECT_EQ(Byte(f, offsetof(TCONFIGREC, MULTINODE)), 1u);
  EXPECT_EQ(Byte(f, offsetof(TCONFIGREC, SYSOPKEYS)), 1u);
}

// A node file that is a symbolic link to a file elsewhere, or has a second
// hard link there: a change made through the other name repaints the
// screen, which no event of the data directory announces.
TEST(Live, LinkedNodeFileRepaints) {
  for (bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard link" : "symbolic link");
    term::Dir d, elsewhere;
    ASSERT_EQ(ctl::Ctl(elsewhere.path, {"set", "4", "bbs-name=Before"}).status, 0);
    const std::string there = elsewhere.at("umbr4.dat"), here = d.at("umbr4.dat");
    ASSERT_EQ(hard ? link(there.c_str(), here.c_str()) : symlink(there.c_str(), here.c_str()), 0);
    term::Options o;
    o.args = {"4"};
    o.dir = d.path;
    Session s(o);
    ASSERT_TRUE(term::MenuUp(s)) << s.screen();
    s.send("A");
    ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "BBS Name                 Before")) << s.screen();
    ctl::Result r = ctl::Ctl(d.path, {"set", "4", "bbs-name=Through"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(s.wait_text(term::NodeRow('B'), "BBS Name                 Through")) << s.screen();
    r = ctl::Ctl(elsewhere.path, {"set", "4", "bbs-name=There"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(s.wait_text(term::NodeRow('B'), "BBS Name                 There")) << s.screen();
  }
}

// A resize while a field, "Create directory?" or the door type chooser is
// open paints the values the files hold, the open part with them.
TEST(Live, ResizeWhileOpenPaintsTheFiles) {
  const struct {
    const char *what;
    std::string open;  // keys from the node screen
    int row;
    const char *open_text;  // on row, while it is open
    const char *end;        // a key that ends it, when the node screen shows the change only then
  } cases[] = {
      {"field", "B", term::NodeRow('B'), "[···", nullptr},
      {"question", "Emade\r", term::NodeRow('E') + 1, "Create directory? [Y/n]?", nullptr},
      {"chooser", "D", 1, "Choose a door type", "2"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    term::Dir d;
    ASSERT_EQ(ctl::Ctl(d.path, {"set", "3", "sysop-name=Orig"}).status, 0);
    Session s(In3(d));
    ASSERT_TRUE(term::MenuUp(s)) << s.screen();
    s.send("A");
    ASSERT_TRUE(s.wait_text(term::NodeRow('A'), "Sysop Name               Orig")) << s.screen();
    for (char k : c.open) {
      s.send(std::string(1, k));
      ASSERT_TRUE(s.wait_idle());
    }
    ASSERT_TRUE(s.wait_text(c.row, c.open_text)) << s.screen();
    ASSERT_EQ(ctl::Ctl(d.path, {"set", "3", "sysop-name=Changed"}).status, 0);
    s.resize(80, 24);
    ASSERT_TRUE(s.wait_idle());
    EXPECT_TRUE(s.wait_text(c.row, c.open_text)) << s.screen();
    if (c.end) s.send(c.end);
    EXPECT_TRUE(s.wait_text(term::NodeRow('A'), "Sysop Name               Changed")) << s.screen();
  }
}

// A resize on a screen that waits for a key paints what its file holds at
// that moment, though no event told of the change: the file is written
// through a descriptor kept open, which the directory's watch hears of only
// when it is closed.
TEST(Live, ResizePaintsTheFilesUnannounced) {
  const struct {
    const shown &screen;
    std::size_t off;
    std::string bytes;   // written at off, in the screen's file
    std::size_t change;  // the row of the screen's changed rows that shows them
  } cases[] = {
      {every_screen[0], offsetof(TCONFIGREC, DELAY), std::string("\x09\x03", 2), 0},  // 777
      {every_screen[1], offsetof(TCONFIGREC, MULTINODE), std::string(1, '\0'), 1},
      {every_screen[2], 256, std::string(1, '\1'), 0},  // the stat bar
      {every_screen[3], 0, std::string(1, '\0'), 0},    // heal everything
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.screen.what);
    term::Dir d;
    Session s(In3(d));
    ASSERT_TRUE(term::MenuUp(s)) << s.screen();
    ASSERT_TRUE(Open(s, c.screen)) << s.screen();
    const auto &[row, text] = c.screen.changed.at(c.change);
    ASSERT_EQ(s.row(row).find(text), std::string::npos) << s.screen();
    int fd = open(d.at(c.screen.file).c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, c.bytes.data(), c.bytes.size(), static_cast<off_t>(c.off)),
              static_cast<ssize_t>(c.bytes.size()));
    s.resize(90, 30);
    EXPECT_TRUE(s.wait_text(row, text)) << s.screen();
    close(fd);
  }
}

// A change elsewhere to a field that the open screen does not show sends
// nothing to the terminal; a change to one it shows, after them, is then
// the one paint since.
TEST(Live, UnshownFieldCostsNoPaint) {
  const struct {
    const char *what, *open, *shown;
    int row;
    const char *text;
  } cases[] = {
      {"main menu", "", "delay=5", term::MenuRow('D'), "pause? 5 ms"},
      {"node screen", "A", "bbs-name=Elsewhere", term::NodeRow('B'), "BBS Name                 Elsewhere"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    term::Dir d;
    Session s(In3(d));
    ASSERT_TRUE(term::MenuUp(s)) << s.screen();
    if (*c.open) {
      ASSERT_TRUE(Open(s, every_screen[1])) << s.screen();
    }
    ASSERT_TRUE(s.wait_idle());
    std::size_t m = s.mark();
    for (const char *v : {"com-port=COM7", "modem-init=ATX"}) {
      ctl::Result r = ctl::Ctl(d.path, {"set", "3", v});
      ASSERT_EQ(r.status, 0) << r.err;
      ASSERT_TRUE(s.wait_idle());
    }
    EXPECT_EQ(s.since(m), "");
    ctl::Result r = ctl::Ctl(d.path, {"set", "3", c.shown});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(s.wait_text(c.row, c.text)) << s.screen();
    ASSERT_TRUE(s.wait_idle());
    std::string sent = s.since(m);
    EXPECT_EQ(sent.find("\x1b[2J"), sent.rfind("\x1b[2J")) << "painted more than once";
  }
}

// A lock that another program keeps: each file is waited for once, for
// 2 s, with one warning naming it; only the command's fields are written,
// and the holder's own change, made under its lock, stays.
TEST(Live, HeldLockIsWaitedForOnce) {
  const struct {
    std::vector<std::string> args;
    bool holder_kept;  // the holder's sysop name is still there afterwards
  } cases[] = {
      {{"set", "2", "delay=77"}, true},
      {{"copy", "2", "2", "delay=77"}, false},  // not checked: the copy writes its source whole
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args[0]);
    term::Dir d;
    ASSERT_EQ(ctl::Ctl(d.path, {"set", "2", "sysop-name=Old"}).status, 0);
    int fd = open(d.at("umbr2.dat").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    std::string rec = term::read_file(d.at("umbr2.dat"));
    rec[offsetof(TCONFIGREC, SYSOPNAME)] = 6;
    rec.replace(offsetof(TCONFIGREC, SYSOPNAME) + 1, 6, "Holder");
    ASSERT_EQ(pwrite(fd, rec.data(), rec.size(), 0), static_cast<ssize_t>(rec.size()));
    ctl::Result r = ctl::Ctl(d.path, c.args);
    close(fd);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "umbrctl: umbr2.dat: " + std::string(waited) + "\n");
    std::string f = term::read_file(d.at("umbr2.dat"));
    if (c.holder_kept) {
      EXPECT_EQ(Str(f, offsetof(TCONFIGREC, SYSOPNAME)), "Holder");
    }
    EXPECT_EQ(Word(f, offsetof(TCONFIGREC, DELAY)), 77u);
  }
}

// A lock released after a second is waited for: no warning, and the
// command's write comes after the holder's, which wrote its whole record.
TEST(Live, LockReleasedSoonIsWaitedFor) {
  term::Dir d;
  ASSERT_EQ(ctl::Ctl(d.path, {"set", "1", "sysop-name=Old"}).status, 0);
  int fd = open(d.at("umbr1.dat").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  std::string stale = term::read_file(d.at("umbr1.dat"));
  auto run = std::async(std::launch::async, [&] { return ctl::Ctl(d.path, {"set", "1", "sysop-name=P2"}); });
  // The holder's second, then its whole record, stale but for its own field.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  stale[offsetof(TCONFIGREC, BBSNAME)] = 6;
  stale.replace(23, 6, "Holder");
  ASSERT_EQ(pwrite(fd, stale.data(), stale.size(), 0), static_cast<ssize_t>(stale.size()));
  close(fd);
  ctl::Result r = run.get();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  std::string f = term::read_file(d.at("umbr1.dat"));
  EXPECT_EQ(Str(f, offsetof(TCONFIGREC, SYSOPNAME)), "P2");
  EXPECT_EQ(Str(f, offsetof(TCONFIGREC, BBSNAME)), "Holder");
}

// An umbrctl run held between its read and its write (as a stop or a hung
// file system would hold it) keeps the lock all that time, and when it goes
// on it replaces only its own field: the change another run made and
// reported done meanwhile stays.
TEST(Live, HeldWriterLosesNoOtherField) {
  term::Dir d, tmp;
  ASSERT_EQ(ctl::Ctl(d.path, {"set", "1", "sysop-name=Old"}).status, 0);
  std::string pipe = tmp.at("hold");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  pid_t first = Start(d.path, {"set", "1", "bbs-name=P1"}, HoldFirstWrite(d.at("umbr1.dat"), pipe), tmp.at("err"));
  int hold = Holding(pipe);
  ASSERT_GE(hold, 0);
  EXPECT_FALSE(LockFree(d.at("umbr1.dat")));
  ctl::Result r = ctl::Ctl(d.path, {"set", "1", "sysop-name=P2"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "umbrctl: umbr1.dat: " + std::string(waited) + "\n");
  EXPECT_EQ(Str(term::read_file(d.at("umbr1.dat")), offsetof(TCONFIGREC, SYSOPNAME)), "P2");
  Release(hold);
  EXPECT_EQ(Status(first), 0);
  std::string f = term::read_file(d.at("umbr1.dat"));
  EXPECT_EQ(Str(f, offsetof(TCONFIGREC, BBSNAME)), "P1");
  EXPECT_EQ(Str(f, offsetof(TCONFIGREC, SYSOPNAME)), "P2");
}

// The game reads a node without its lock: a command that changes the door
// type with the path and wfc writes the type last, so that the game never
// sees a new door type beside an old path or wfc.
TEST(Live, DoorTypeIsWrittenLast) {
  term::Dir d, tmp;
  ASSERT_EQ(ctl::Ctl(d.path, {"set", "1", "door-type=1", "wfc=no"}).status, 0);
  std::string log = tmp.at("writes");
  pid_t pid = Start(d.path, {"set", "1", "door-path=/srv/d", "door-type=2", "wfc=yes"},
                    Watched({"PRELOAD_PWRITE_LOG=" + log}), tmp.at("err"));
  ASSERT_EQ(Status(pid), 0) << term::read_file(tmp.at("err"));
  // The offsets written into the node's file, in their order.
  char *real = realpath(d.at("umbr1.dat").c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  std::string file = real;
  free(real);
  std::vector<long> at;
  std::istringstream lines(term::read_file(log));
  std::string path;
  long off = 0, count = 0;
  while (lines >> path >> off >> count)
    if (path == file) at.push_back(off);
  ASSERT_FALSE(at.empty());
  EXPECT_EQ(at.back(), static_cast<long>(offsetof(TCONFIGREC, DOORTYPE)));
  for (std::size_t field : {offsetof(TCONFIGREC, PATH), offsetof(TCONFIGREC, WFC)})
    EXPECT_NE(std::find(at.begin(), at.end() - 1, static_cast<long>(field)), at.end() - 1) << field;
  std::string f = term::read_file(d.at("umbr1.dat"));
  EXPECT_EQ(Byte(f, offsetof(TCONFIGREC, DOORTYPE)), 2u);
  EXPECT_EQ(Str(f, offsetof(TCONFIGREC, PATH)), "/srv/d/");
  EXPECT_EQ(Byte(f, offsetof(TCONFIGREC, WFC)), 1u);
}

// The lock table's writer takes the table's exclusive lock: a reader that
// holds its shared lock longer than the wait is waited for, then the
// command warns and writes all the same.
TEST(Live, LockTableWaitsForAReader) {
  term::Dir d;
  ASSERT_EQ(ctl::Ctl(d.path, {"set", "1", "bbs-name=N1"}).status, 0);
  std::string empty(sizeof(TLOCKFILE), '\0');
  term::write_file(d.at("lockfile.lck"), empty);
  int fd = open(d.at("lockfile.lck").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(fd, LOCK_SH), 0);
  ctl::Result r = ctl::Ctl(d.path, {"lock"});
  close(fd);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "umbrctl: lockfile.lck: " + std::string(waited) + "\n");
  std::string t = term::read_file(d.at("lockfile.lck"));
  ASSERT_EQ(t.size(), sizeof(TLOCKFILE));
  EXPECT_EQ(Byte(t, offsetof(TLOCKFILE, LOCKED) + 1), 1u);
}

// umbrsetup's save holds the record's lock from its read to its write: a
// command in that moment waits for it, and both changes stay.
TEST(Live, SaveHoldsTheLockFromReadToWrite) {
  term::Dir d, tmp;
  std::string pipe = tmp.at("hold");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  term::Options o = In3(d);
  o.program = UMBRSETUP_PRELOADABLE_PATH;
  o.env = HoldFirstWrite(d.at("umbr3.dat"), pipe);
  Session s(o);
  ASSERT_TRUE(term::MenuUp(s)) << s.screen();
  ASSERT_TRUE(Open(s, every_screen[1])) << s.screen();
  s.send("F");
  int hold = Holding(pipe);
  ASSERT_GE(hold, 0);
  EXPECT_FALSE(LockFree(d.at("umbr3.dat")));
  ctl::Result r = ctl::Ctl(d.path, {"set", "3", "sysop-name=P2"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "umbrctl: umbr3.dat: " + std::string(waited) + "\n");
  Release(hold);
  ASSERT_TRUE(s.wait_text(term::NodeRow('F'), "Multinode?               Nope!")) << s.screen();
  ASSERT_TRUE(s.wait_text(term::NodeRow('A'), "Sysop Name               P2")) << s.screen();
  std::string f = term::read_file(d.at("umbr3.dat"));
  EXPECT_EQ(Byte(f, offsetof(TCONFIGREC, MULTINODE)), 0u);
  EXPECT_EQ(Str(f, offsetof(TCONFIGREC, SYSOPNAME)), "P2");
}

// The lock table rebuilt again and again, from a missing file, beside
// umbrsetup start-ups: no start-up ever reads it short, which is fatal.
TEST(Live, LockTableRebuildsBesideStartUps) {
  term::Dir d;
  std::atomic<bool> stop{false};
  std::atomic<int> rebuilds{0};
  auto rebuild = [&] {
    while (!stop) {
      unlink(d.at("lockfile.lck").c_str());
      ctl::Result r = ctl::Ctl(d.path, {"lock"});
      if (r.status != 0) return r.err.empty() ? std::string("status ") + std::to_string(r.status) : r.err;
      rebuilds++;
    }
    return std::string();
  };
  // Two rebuilds at a time, so that the table is often being made.
  auto one = std::async(std::launch::async, rebuild), two = std::async(std::launch::async, rebuild);
  struct Stop {
    std::atomic<bool> &s;
    ~Stop() { s = true; }  // on every way out, before the loop is waited for
  } guard{stop};
  for (int k = 0; k < 200; k++) {
    SCOPED_TRACE("start-up " + std::to_string(k));
    term::Options o;
    o.dir = d.path;
    Session s(o);
    ASSERT_TRUE(s.wait([&] { return !s.running() || s.row(term::MenuTitleRow()).find(title) != std::string::npos; })) << s.screen();
    ASSERT_TRUE(s.running()) << s.screen();
    ASSERT_TRUE(s.wait_idle());
    s.send("Q");
    EXPECT_EQ(s.wait_exit(), 0) << s.screen();
  }
  stop = true;
  EXPECT_EQ(one.get(), "");
  EXPECT_EQ(two.get(), "");
  EXPECT_GT(rebuilds.load(), 0);
}

// Faults around the program through a real terminal: a full disk, files and
// directories it may not use, a data directory that goes away, damaged
// records, a terminal of absurd size, and deaths that must still give the
// terminal back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fixtures.h"

using term::DefaultMaint;
using term::DefaultRec;
using term::DefaultSetup;
using term::Pad;
using term::Paint;
using term::Session;
using term::title;

namespace {

const char *const record_files[] = {"umbr0.dat", "maint.dat", "setup.dat", "lockfile.lck"};

// The main menu's lines as the program writes them, top to bottom.
const std::vector<std::string> menu = {"A Node configuration",
                                       "B Maintenance configuration",
                                       "G Game configuration",
                                       "L Redo lockfile",
                                       "R Reset Game",
                                       "D Delay instead of pause? Nope!",
                                       "",
                                       "Q Quit",
                                       "",
                                       title};

// The rows that the lines leave on a cols x rows screen: its top left part.
// The lines leave out the screens' trailing blanks.
std::vector<std::string> Rows(const std::vector<std::string> &lines, std::size_t cols, std::size_t rows) {
  std::vector<std::string> shown;
  for (std::size_t k = 0; k < rows; k++) shown.push_back(Pad(k < lines.size() ? lines[k].substr(0, cols) : "", cols));
  return shown;
}

void ExpectRows(Session &s, const std::vector<std::string> &want) {
  for (std::size_t r = 0; r < want.size(); r++)
    EXPECT_EQ(s.row(static_cast<int>(r) + 1), want[r]) << "row " << r + 1 << "\n" << s.screen();
}

// A data directory; with Fill, holding what a first run writes.
struct Dir : term::Dir {
  void Fill(unsigned mode = 0664) const {
    term::write_file(at("umbr0.dat"), DefaultRec(), mode);
    term::write_file(at("maint.dat"), DefaultMaint(), mode);
    term::write_file(at("setup.dat"), DefaultSetup(), mode);
    term::write_file(at("lockfile.lck"), std::string(256, '\0'), 0666);
  }
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> m;
    for (const char *f : record_files) m[f] = term::read_file(at(f));
    return m;
  }
  term::Options With(bool unprivileged = false) const { return term::In(*this, unprivileged); }
};

// No byte may be written past the start of any file: a full disk.
void NoRoom() {
  rlimit r{0, 0};
  setrlimit(RLIMIT_FSIZE, &r);
}

// The menu up and its paint finished.
bool MenuIdle(Session &s) { return term::MenuUp(s) && s.wait_idle(); }

// Sends keys and waits until their effect has been painted: the row holds
// the text, and the program waits for a key again.
void Keys(Session &s, std::string_view keys, int row, std::string_view text) {
  s.send(keys);
  ASSERT_TRUE(s.wait_text(row, text)) << "after " << testing::PrintToString(std::string(keys)) << "\n" << s.screen();
  ASSERT_TRUE(s.wait_idle());
}

void ExpectFatal(Session &s, const std::string &report, int status) {
  EXPECT_EQ(s.wait_exit(), status) << s.screen();
  EXPECT_TRUE(s.mode_restored());
  EXPECT_NE(s.screen().find(report), std::string::npos) << s.screen();
}

// From the menu: the stat bar, a formula and the heal switch, each shown
// as set, back to the menu.
void GameAndMaintEdits(Session &s, const std::string &formula) {
  Keys(s, "G", term::GameRow('Q'), "Q Quit");
  Keys(s, "B", term::GameRow('B'), "Stat Bar               Yup!");
  Keys(s, "A", term::GameRow('A'), "[");
  Keys(s, formula + "\r", term::GameRow('A'), "formula   " + formula + " ");
  Paint(s, "Q", title);
  Keys(s, "B", term::MaintRow('A'), "Heal Everything?    True");
  Keys(s, "A", term::MaintRow('A'), "Heal Everything?    False");
  Paint(s, "Q", title);
}

}  // namespace

// Every configuration save fails on a full disk: the program goes on with
// the values in memory and the files keep their bytes; the lock file's write
// then ends it cleanly, never the file size signal.
TEST(FullDisk, SavesFailSilentlyAndTheLockFileIsFatal) {
  Dir d;
  d.Fill();
  auto before = d.Files();
  term::Options o = d.With();
  o.in_child = NoRoom;
  Session s(o);
  ASSERT_TRUE(MenuIdle(s)) << s.screen();
  Keys(s, "D", term::MenuRow('D'), "] ms");
  Keys(s, "250\r", term::MenuRow('D'), "pause? 250 ms");
  Paint(s, "A", title);
  Keys(s, "B", term::NodeRow('B'), "]");
  Keys(s, "Full\r", term::NodeRow('B'), "BBS Name                 Full ");
  Keys(s, "F", term::NodeRow('F'), "Multinode?               Nope!");
  Keys(s, "]", term::NodeFooterRow(), "Editing node: 1");
  EXPECT_EQ(s.row(term::NodeRow('B')), Pad("B BBS Name                 Your BBS"));
  EXPECT_EQ(term::read_file(d.at("umbr1.dat")), "") << "no part of a record";
  Paint(s, "Q", title);
  GameAndMaintEdits(s, "9:L");
  EXPECT_EQ(d.Files(), before);
  s.send("L");
  ExpectFatal(s, "lockfile.lck: write: error 27 (File too large)", 27);
  EXPECT_EQ(d.Files(), before);
}

// A file size limit inside the door path: its save takes the path's first
// bytes and fails, and every byte goes back; the screen keeps the typed
// path and the program goes on. The lock table's rebuild under the same
// limit puts the old table back before its fatal report. SIGXFSZ is left
// at its default here: the program ignores it itself.
TEST(SizeLimit, AFieldCutPartWayGoesBack) {
  Dir d;
  d.Fill();
  term::write_file(d.at("lockfile.lck"), std::string(256, '\x02'), 0666);
  auto before = d.Files();
  term::Options o = d.With();
  o.in_child = [] {
    rlimit r{offsetof(TCONFIGREC, PATH) + 20, offsetof(TCONFIGREC, PATH) + 20};
    setrlimit(RLIMIT_FSIZE, &r);
  };
  Session s(o);
  ASSERT_TRUE(MenuIdle(s)) << s.screen();
  Paint(s, "A", title);
  const std::string path = "/new/path/that/is/long/enough/xx/";
  Keys(s, "E", term::NodeRow('E'), "[");
  s.send(path + "\r");
  ASSERT_TRUE(s.wait_text(term::NodeRow('E') + 1, "Create directory? [Y/n]? ")) << s.screen();
  Keys(s, "n", term::NodeRow('E'), path);
  EXPECT_EQ(d.Files(), before);
  Paint(s, "Q", title);
  s.send("L");
  ExpectFatal(s, "lockfile.lck: write: error 27 (File too large)", 27);
  EXPECT_EQ(d.Files(), before);
}

// A first run that cannot write a byte ends on the lock file, and leaves no
// lock file that the next run would have to stop at.
TEST(FullDisk, FirstRunInAnEmptyDirectory) {
  Dir d;
  {
    term::Options o = d.With();
    o.in_child = NoRoom;
    Session s(o);
    ExpectFatal(s, "lockfile.lck: write: error 27 (File too large)", 27);
    EXPECT_EQ(s.output().find(title), std::string::npos);
  }
  for (const char *f : record_files) EXPECT_EQ(term::read_file(d.at(f)), "") << f;
  EXPECT_FALSE(term::exists(d.at("lockfile.lck")));
  Session again(d.With());
  ASSERT_TRUE(MenuIdle(again)) << again.screen();
  auto files = d.Files();
  EXPECT_EQ(files["umbr0.dat"], DefaultRec());
  EXPECT_EQ(files["maint.dat"], DefaultMaint());
  EXPECT_EQ(files["setup.dat"], DefaultSetup());
  EXPECT_EQ(files["lockfile.lck"], std::string(256, '\0'));
}

// Configuration files that may be read but not written, or not even read:
// the program shows what it holds in memory (the file's values, or the
// defaults) and every edit; the files stay as they were.
TEST(Permissions, ConfigurationFilesThatCannotBeWrittenOrRead) {
  for (unsigned mode : {0444u, 0200u, 0000u}) {
    SCOPED_TRACE(mode);
    bool readable = mode & 0400;
    Dir d;
    d.Fill();
    std::string node = DefaultRec();
    node[offsetof(TCONFIGREC, DELAY)] = 7;
    std::string setup = DefaultSetup();
    setup[256] = 1;
    term::write_file(d.at("umbr0.dat"), node, mode);
    term::write_file(d.at("maint.dat"), std::string(sizeof(TMAINTREC), '\0'), mode);
    term::write_file(d.at("setup.dat"), setup, mode);
    auto before = d.Files();
    Session s(d.With(true));
    ASSERT_TRUE(MenuIdle(s)) << s.screen();
    EXPECT_EQ(s.row(term::MenuRow('D')), Pad(readable ? "D Delay instead of pause? 7 ms" : "D Delay instead of pause? Nope!"));
    Keys(s, "D", term::MenuRow('D'), "] ms");
    Keys(s, "250\r", term::MenuRow('D'), "pause? 250 ms");
    Keys(s, "G", term::GameRow('Q'), "Q Quit");
    EXPECT_EQ(s.text(26, term::GameRow('B'), 5), readable ? "Yup! " : "Nope!");
    Keys(s, "B", term::GameRow('B'), readable ? "Stat Bar               Nope!" : "Stat Bar               Yup!");
    Paint(s, "Q", title);
    Keys(s, "B", term::MaintRow('A'), readable ? "Heal Everything?    False" : "Heal Everything?    True");
    Keys(s, "A", term::MaintRow('A'), readable ? "Heal Everything?    True" : "Heal Everything?    False");
    Paint(s, "Q", title);
    Paint(s, "A", title);
    Keys(s, "B", term::NodeRow('B'), "]");
    Keys(s, "Kept\r", term::NodeRow('B'), "BBS Name                 Kept ");
    Paint(s, "Q", title);
    s.send("Q");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(d.Files(), before);
  }
}

// In a directory that may not be written, a new node lives in memory only;
// the files that are there may still be written, the lock file included.
TEST(Permissions, ReadOnlyDataDirectory) {
  Dir d;
  d.Fill();
  ASSERT_EQ(chmod(d.path.c_str(), 0555), 0);
  Session s(d.With(true));
  ASSERT_TRUE(MenuIdle(s)) << s.screen();
  Paint(s, "A", title);
  Keys(s, "]", term::NodeFooterRow(), "Editing node: 1");
  Keys(s, "B", term::NodeRow('B'), "]");
  Keys(s, "Here\r", term::NodeRow('B'), "BBS Name                 Here ");
  EXPECT_FALSE(term::exists(d.at("umbr1.dat")));
  Keys(s, "[", term::NodeFooterRow(), "Editing node: 0");
  EXPECT_EQ(s.row(term::NodeRow('B')), Pad("B BBS Name                 Your BBS"));
  Keys(s, "B", term::NodeRow('B'), "]");
  Keys(s, "Kept\r", term::NodeRow('B'), "BBS Name                 Kept ");
  EXPECT_EQ(term::read_file(d.at("umbr0.dat")).substr(offsetof(TCONFIGREC, BBSNAME), 5), "\x04Kept");
  Paint(s, "Q", title);
  Keys(s, "L", 2, "Done! Press any key to continue...");
  std::string table(256, '\0');
  table[0] = 1;
  EXPECT_EQ(term::read_file(d.at("lockfile.lck")), table);
  Paint(s, "x", title);
  s.send("Q");
  EXPECT_EQ(s.wait_exit(), 0);
}

// The data directory is deleted while the menu is shown: every screen still
// works on the records in memory, nothing is made anew, and the lock file's
// rebuild ends the program with the cause.
TEST(RemovedDirectory, EveryScreenGoesOn) {
  Session s({"0"});
  ASSERT_TRUE(MenuIdle(s)) << s.screen();
  term::remove_tree(s.dir());
  ASSERT_FALSE(term::exists(s.dir()));
  Keys(s, "D", term::MenuRow('D'), "] ms");
  Keys(s, "250\r", term::MenuRow('D'), "pause? 250 ms");
  Paint(s, "A", title);
  Keys(s, "B", term::NodeRow('B'), "]");
  Keys(s, "Gone\r", term::NodeRow('B'), "BBS Name                 Gone ");
  Keys(s, "]", term::NodeFooterRow(), "Editing node: 1");
  EXPECT_EQ(s.row(term::NodeRow('B')), Pad("B BBS Name                 Your BBS"));
  Keys(s, "[", term::NodeFooterRow(), "Editing node: 0");
  EXPECT_EQ(s.row(term::NodeRow('B')), Pad("B BBS Name                 Your BBS")) << "read back as defaults";
  Keys(s, "E", term::NodeRow('E'), "[");
  Keys(s, "doors\r", term::NodeRow('E') + 1, "Create directory? [Y/n]?");
  Keys(s, "Y", term::NodeRow('E'), "Door file path           doors/ ");
  Paint(s, "Q", title);
  GameAndMaintEdits(s, "2:L");
  std::size_t m = s.mark();
  s.send("R");
  ASSERT_TRUE(s.wait([&] {
    std::string o = s.since(m);
    return o.find("Removing Cities files [] Done!") != std::string::npos && o.find(title) != std::string::npos;
  })) << s.screen();
  ASSERT_TRUE(MenuIdle(s));
  s.send("L");
  ExpectFatal(s, "lockfile.lck: create: error 2 (No such file or directory)", 2);
  EXPECT_FALSE(term::exists(s.dir()));
}

// Every length byte says 255, the door type is no known one and the flags
// hold values the program never writes: each text stays in its field, and
// one edit writes back every byte it did not change.
TEST(DamagedRecords, NodeFieldsStayInPlaceAndOtherBytesAreKept) {
  for (int type : {0, 5, 255}) {
    SCOPED_TRACE(type);
    Dir d;
    d.Fill();
    std::string r(sizeof(TCONFIGREC), '\0');
    for (std::size_t k = 0; k < r.size(); k++) r[k] = static_cast<char>('a' + k % 26);
    for (std::size_t off : {offsetof(TCONFIGREC, COMPORT), offsetof(TCONFIGREC, BBSNAME), offsetof(TCONFIGREC, SYSOPNAME),
                            offsetof(TCONFIGREC, PATH), offsetof(TCONFIGREC, ANSWER), offsetof(TCONFIGREC, INITS)})
      r[off] = '\xff';
    r.replace(offsetof(TCONFIGREC, BBSNAME) + 1, 40, std::string(40, 'B'));
    r.replace(offsetof(TCONFIGREC, SYSOPNAME) + 1, 36, std::string(36, 'S'));
    r.replace(offsetof(TCONFIGREC, PATH) + 1, 40, std::string(40, 'P'));
    r[offsetof(TCONFIGREC, DOORTYPE)] = static_cast<char>(type);
    r[offsetof(TCONFIGREC, MULTINODE)] = 2;                   // multinode
    r.replace(offsetof(TCONFIGREC, DELAY), 2, "\xff\xff");  // delay
    r[offsetof(TCONFIGREC, ALTCOMMIO)] = '\xff';
    r[offsetof(TCONFIGREC, DAEMON)] = '\xff';              // daemon
    r[offsetof(TCONFIGREC, WFC)] = 2;
    r.replace(offsetof(TCONFIGREC, TIMEMAX), 2, "\xff\xff");  // time limit
    r[offsetof(TCONFIGREC, SYSOPKEYS)] = 2;                   // sysop keys
    r.replace(offsetof(TCONFIGREC, RESERVED), 2, "\xee\xee");
    term::write_file(d.at("umbr0.dat"), r);
    Session s(d.With());
    ASSERT_TRUE(MenuIdle(s)) << s.screen();
    EXPECT_EQ(s.row(term::MenuRow('D')), Pad("D Delay instead of pause? 65535 ms"));
    Paint(s, "A", title);
    const std::vector<std::string> want = {
        "A Sysop Name               " + std::string(36, 'S'),
        "B BBS Name                 " + std::string(40, 'B'),
        "D Doortype",
        "E Door file path           " + (type < 3 ? std::string(40, 'P') : "Not needed"),
        "F Multinode?               Yup!",
        "J Daemon mode ?            Yup!",
        "K Time limit :             65535",
        "L Local node",
        "M Enable sysop keys?       Yup!"};
    for (const std::string &w : want) EXPECT_EQ(s.row(term::NodeRow(w[0])), Pad(w)) << w[0];
    EXPECT_EQ(s.row(term::NodeFooterRow()), Pad("Editing node: 0"));
    EXPECT_EQ(term::read_file(d.at("umbr0.dat")), r) << "showing wrote something";
    Keys(s, "J", term::NodeRow('J'), "Daemon mode ?            Nope!");
    r[offsetof(TCONFIGREC, DAEMON)] = 0;
    EXPECT_EQ(term::read_file(d.at("umbr0.dat")), r);
    Keys(s, "B", term::NodeRow('B'), "]");
    Keys(s, "x\r", term::NodeRow('B'), "BBS Name                 x ");
    r.replace(offsetof(TCONFIGREC, BBSNAME), 2, "\x01x");
    EXPECT_EQ(term::read_file(d.at("umbr0.dat")), r);
    Keys(s, "]", term::NodeFooterRow(), "Editing node: 1");
    Keys(s, "[", term::NodeFooterRow(), "Editing node: 0");
    EXPECT_EQ(term::read_file(d.at("umbr0.dat")), r);
    EXPECT_EQ(s.row(term::NodeRow('A')), Pad(want[0]));
  }
}

// The peak resident size of a running program since it started, in KiB;
// -1 when it cannot be read.
static long PeakKiB(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(f, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// A terminal that reports an absurd size costs no absurd memory: at 65535 x
// 65535 the program's peak resident size stays within a fixed margin of its
// peak at 80 x 25, where a screen that grew with the size would take
// gigabytes. The peak is the program's own, read while it waits at the
// menu: it counts nothing of the test that started it.
TEST(Terminal, AbsurdSizeIsBounded) {
  auto peak = [](bool absurd) {
    term::Options o;
    o.args = {"0"};
    if (absurd)
      o.in_child = [] {
        winsize ws{};
        ws.ws_col = ws.ws_row = 65535;
        ioctl(STDIN_FILENO, TIOCSWINSZ, &ws);
      };
    Session s(o);
    EXPECT_TRUE(MenuIdle(s)) << s.screen();
    ExpectRows(s, Rows(menu, 80, 10));
    long kib = PeakKiB(s.pid());
    s.send("Q");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_TRUE(s.mode_restored());
    return kib;
  };
  long normal = peak(false), absurd = peak(true);
  ASSERT_GT(normal, 0);
  ASSERT_GT(absurd, 0);
  const long margin = 32 * 1024;  // KiB; its screen of 1000 x 1000 at most takes 3 MiB
  EXPECT_LT(absurd - normal, margin) << "80 x 25: " << normal << " KiB, 65535 x 65535: " << absurd << " KiB";
}

// Killed while a screen of an editor waits for input: the terminal gets its
// own mode back every time.
TEST(Terminal, ModeIsRestoredFromEverySubScreen) {
  const struct {
    const char *keys;
    int row;
    const char *shown;
    int sig;
  } cases[] = {{"AB", 2, "[···", SIGTERM},        {"AB", 2, "[···", SIGHUP},
               {"GA", 1, "[···", SIGINT},         {"AD", 6, "4 Internal login system", SIGQUIT},
               {"GC", 3, "[···]", SIGTERM}};
  for (auto &c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " " + std::to_string(c.sig));
    Session s({"0"});
    ASSERT_TRUE(MenuIdle(s)) << s.screen();
    s.send(std::string(1, c.keys[0]));
    ASSERT_TRUE(s.wait_idle());
    s.send(c.keys + 1);
    ASSERT_TRUE(s.wait_text(c.row, c.shown)) << s.screen();
    ASSERT_TRUE(s.wait_idle());
    s.send("ab");
    ASSERT_TRUE(s.wait_idle());
    kill(s.pid(), c.sig);
    EXPECT_EQ(s.wait_exit(), 128 + c.sig);
    EXPECT_TRUE(s.mode_restored());
    EXPECT_EQ(term::read_file(s.path("umbr0.dat")), DefaultRec()) << "a line half typed is not saved";
  }
}

// The input ends in the middle of a typed name: the program ends, and the
// name is not saved.
TEST(Terminal, EndOfInputInAnInputField) {
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  term::Options o;
  o.args = {"0"};
  o.in_child = [&] {
    dup2(keys[0], 0);
    close(keys[0]);
    close(keys[1]);
  };
  Session s(o);
  close(keys[0]);
  ASSERT_EQ(write(keys[1], "AB", 2), 2);
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "[···")) << s.screen();
  ASSERT_EQ(write(keys[1], "Half", 4), 4);
  ASSERT_TRUE(s.wait_text(term::NodeRow('B'), "[Half·")) << s.screen();
  close(keys[1]);
  EXPECT_EQ(s.wait_exit(), 1);
  EXPECT_TRUE(s.mode_restored());
  EXPECT_EQ(term::read_file(s.path("umbr0.dat")), DefaultRec());
}

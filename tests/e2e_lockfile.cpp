// The node lock file through a real terminal: created on the first run, read
// whole at start-up or the program stops, rebuilt by L from the node files.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fixtures.h"

using term::In;
using term::MenuUp;
using term::Session;

namespace {

const int grey = 8;
const char lock[] = "lockfile.lck";

// A table of 256 flags with 1 at the given nodes.
std::string Table(std::initializer_list<int> ones) {
  std::string t(256, '\0');
  for (int n : ones) t[static_cast<std::size_t>(n)] = 1;
  return t;
}

std::string Pattern(std::size_t n) {
  std::string t(n, '\0');
  for (std::size_t k = 0; k < n; k++) t[k] = static_cast<char>(k * 7 + 3);
  return t;
}

// A data directory whose configuration files are already there, so that
// only the lock file decides how start-up goes. Removed with the test.
struct DataDir : term::Dir {
  DataDir() {
    term::write_file(at("umbr0.dat"), Pattern(sizeof(TCONFIGREC)));
    term::write_file(at("maint.dat"), std::string(514, '\0'));
    term::write_file(at("setup.dat"), Pattern(356));
  }
};

// A fatal end: the report line, its status, the terminal given back.
void ExpectFatal(Session &s, const std::string &report, int status) {
  EXPECT_EQ(s.wait_exit(), status) << s.screen();
  EXPECT_TRUE(s.mode_restored());
  EXPECT_NE(s.output().find(report + "\r\n"), std::string::npos) << s.output();
  EXPECT_NE(s.screen().find(report), std::string::npos) << s.screen();
}

}  // namespace

TEST(LockFile, FirstRunCreatesZeroTable) {
  term::Options o;
  o.args = {"0"};
  o.in_child = [] { umask(0); };
  Session s(o);
  ASSERT_TRUE(MenuUp(s)) << s.screen();
  EXPECT_EQ(term::read_file(s.path(lock)), std::string(256, '\0'));
  struct stat st {};
  ASSERT_EQ(stat(s.path(lock).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  s.send("Q");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(LockFile, ExistingTableIsReadNotWritten) {
  for (std::size_t size : {256u, 300u}) {
    SCOPED_TRACE(size);
    DataDir d;
    term::WriteOld(d.at(lock), Pattern(size), 0444 | 0200);
    Session s(In(d));
    ASSERT_TRUE(MenuUp(s)) << s.screen();
    s.send("Q");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(term::read_file(d.at(lock)), Pattern(size));
    EXPECT_EQ(term::MTime(d.at(lock)), term::long_ago);
  }
}

TEST(LockFile, ShortTableIsFatalAtStartUp) {
  for (std::size_t size : {0u, 1u, 255u}) {
    SCOPED_TRACE(size);
    DataDir d;
    term::write_file(d.at(lock), Pattern(size));
    Session s(In(d));
    ExpectFatal(s, "lockfile.lck: read: error 61 (No data available)", 61);
    EXPECT_EQ(s.output().find("Umbravel"), std::string::npos);  // no menu came up
    EXPECT_EQ(term::read_file(d.at(lock)), Pattern(size));
  }
}

// A lock file that may be read but not written, and a directory in which it
// cannot be created: the open is the cause, and is reported as such.
TEST(LockFile, UnwritableTableIsFatalAtStartUp) {
  for (bool readonly_dir : {false, true}) {
    SCOPED_TRACE(readonly_dir);
    DataDir d;
    if (readonly_dir) ASSERT_EQ(chmod(d.path.c_str(), 0555), 0);
    else term::write_file(d.at(lock), Pattern(256), 0444);
    Session s(In(d, true));
    ExpectFatal(s, "lockfile.lck: create: error 13 (Permission denied)", 13);
    EXPECT_EQ(s.output().find("Umbravel"), std::string::npos);
    if (readonly_dir) EXPECT_FALSE(term::exists(d.at(lock)));
    else EXPECT_EQ(term::read_file(d.at(lock)), Pattern(256));
  }
}

// Nodes 0, 1 and 7 count; node 300 has no entry; a node file that cannot be
// opened for both reading and writing, or is no file, counts as absent.
TEST(LockFile, RebuildFromNodeFiles) {
  DataDir d;
  for (int n : {1, 7, 300, -1}) term::write_file(d.at("umbr" + std::to_string(n) + ".dat"), Pattern(sizeof(TCONFIGREC)));
  term::write_file(d.at("umbr5.dat"), Pattern(sizeof(TCONFIGREC)), 0444);
  term::write_file(d.at("umbr6.dat"), Pattern(sizeof(TCONFIGREC)), 0200);
  ASSERT_EQ(mkdir(d.at("umbr9.dat").c_str(), 0755), 0);
  term::write_file(d.at(lock), std::string(300, '\xff'));
  Session s(In(d, true));
  ASSERT_TRUE(MenuUp(s)) << s.screen();
  s.send("L");
  ASSERT_TRUE(s.wait_text(2, "Done! Press any key to continue...")) << s.screen();
  EXPECT_EQ(s.row(1), "Progress: 255/255" + std::string(63, ' '));
  EXPECT_EQ(s.row(2), "Done! Press any key to continue..." + std::string(46, ' '));
  for (int c = 1; c <= 17; c++) EXPECT_EQ(s.fg(c, 1), grey) << c;
  EXPECT_EQ(s.fg(1, 2), grey);
  EXPECT_EQ(s.cursor(), std::make_pair(35, 2));
  EXPECT_EQ(term::read_file(d.at(lock)), Table({0, 1, 7}));
  // The node files are only opened: none is created or changed.
  for (int n : {1, 5, 6, 7, 300, -1}) EXPECT_EQ(term::read_file(d.at("umbr" + std::to_string(n) + ".dat")), Pattern(sizeof(TCONFIGREC))) << n;
  EXPECT_FALSE(term::exists(d.at("umbr2.dat")));
  EXPECT_TRUE(s.running());
  s.send("x");
  ASSERT_TRUE(MenuUp(s)) << s.screen();
  EXPECT_EQ(s.text(1, 1, 2), "A ");
  s.send("Q");
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(term::read_file(d.at(lock)), Table({0, 1, 7}));
}

TEST(LockFile, RebuildThatCannotRewriteIsFatal) {
  DataDir d;
  term::write_file(d.at("umbr7.dat"), Pattern(sizeof(TCONFIGREC)));
  Session s(In(d, true));
  ASSERT_TRUE(MenuUp(s)) << s.screen();
  ASSERT_EQ(chmod(d.at(lock).c_str(), 0444), 0);
  s.send("L");
  ExpectFatal(s, "lockfile.lck: create: error 13 (Permission denied)", 13);
  EXPECT_EQ(s.text(1, 1, 17), "Progress: 255/255");
  EXPECT_EQ(s.text(1, 2, 50), "lockfile.lck: create: error 13 (Permission denied)");
  EXPECT_EQ(term::read_file(d.at(lock)), std::string(256, '\0'));
}

// A write that stops part way (the file size limit here, a full disk
// elsewhere) is fatal, and puts the old table back first, whole, so the
// next start-up reads it.
TEST(LockFile, RebuildWriteFailureKeepsAWholeTable) {
  DataDir d;
  term::write_file(d.at("umbr7.dat"), Pattern(sizeof(TCONFIGREC)));
  term::write_file(d.at(lock), std::string(256, '\x02'));
  term::Options o = In(d);
  o.in_child = [] {
    rlimit r{100, 100};
    setrlimit(RLIMIT_FSIZE, &r);
  };
  {
    Session s(o);
    ASSERT_TRUE(MenuUp(s)) << s.screen();
    s.send("L");
    ExpectFatal(s, "lockfile.lck: write: error 27 (File too large)", 27);
  }
  EXPECT_EQ(term::read_file(d.at(lock)), std::string(256, '\x02'));
  Session again(In(d));
  EXPECT_TRUE(MenuUp(again)) << again.screen();
}

namespace {

// Mounts dir read-only in a mount namespace of the calling process alone.
bool MountReadOnly(const std::string &dir) {
  return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0 &&
         chdir(dir.c_str()) == 0;
}

bool CanMountReadOnly() {
  std::string dir = term::fresh_dir();
  pid_t pid = fork();
  if (pid == 0) _exit(MountReadOnly(dir) ? 0 : 1);
  int st = -1;
  waitpid(pid, &st, 0);
  term::remove_tree(dir);
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

}  // namespace

// On a read-only file system an existing table is read for reading only;
// the rebuild cannot write it and says why.
TEST(LockFile, ReadOnlyFileSystem) {
  if (!CanMountReadOnly()) GTEST_SKIP() << "no mount namespace here";
  for (bool present : {true, false}) {
    SCOPED_TRACE(present);
    DataDir d;
    if (present) term::write_file(d.at(lock), Pattern(256));
    term::Options o = In(d);
    std::string dir = d.path;
    o.in_child = [dir] {
      if (!MountReadOnly(dir)) _exit(99);
    };
    Session s(o);
    if (present) {
      ASSERT_TRUE(MenuUp(s)) << s.screen();
      s.send("L");
      ExpectFatal(s, "lockfile.lck: create: error 30 (Read-only file system)", 30);
      EXPECT_EQ(s.text(1, 1, 17), "Progress: 255/255");
      EXPECT_EQ(term::read_file(d.at(lock)), Pattern(256));
    } else {
      ExpectFatal(s, "lockfile.lck: create: error 30 (Read-only file system)", 30);
      EXPECT_FALSE(term::exists(d.at(lock)));
    }
  }
}

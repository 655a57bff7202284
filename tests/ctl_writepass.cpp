// The write pass of set, copy and import: a failure that can be seen
// before the first write stops the command with nothing written, and a
// value equal to the stored one leaves its file untouched.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "ctlrun.h"
#include "fixtures.h"

namespace {

// umbrctl as nobody when the tests run as root, who may write anything;
// from a copy that nobody can reach. Its status and standard error.
ctl::Result Unprivileged(const std::string &dir, std::vector<std::string> args, const std::string &input = "") {
  if (geteuid() != 0) return ctl::Ctl(dir, args, input);
  static term::Dir bin;
  static const std::string prog = bin.at("umbrctl");
  if (!term::exists(prog)) {
    std::filesystem::copy_file(UMBRCTL_PATH, prog);
    chmod(bin.path.c_str(), 0755);
    chmod(prog.c_str(), 0755);
  }
  term::Dir tmp;
  term::write_file(tmp.at("in"), input);
  term::write_file(tmp.at("err"), "", 0666);
  passwd *pw = getpwnam("nobody");
  if (!pw) throw std::runtime_error("no user nobody");
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(tmp.at("in").c_str(), O_RDONLY), err = open(tmp.at("err").c_str(), O_WRONLY);
    dup2(in, 0);
    dup2(err, 2);
    if (setgroups(0, nullptr) != 0 || setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0) _exit(125);
    if (chdir(dir.c_str()) != 0) _exit(125);
    std::vector<char *> argv = {const_cast<char *>("umbrctl")};
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(prog.c_str(), argv.data());
    _exit(126);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ctl::Result r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.err = term::read_file(tmp.at("err"));
  return r;
}

void GiveToNobody(const std::string &path) {
  if (geteuid() != 0) return;
  passwd *pw = getpwnam("nobody");
  ASSERT_NE(pw, nullptr);
  ASSERT_EQ(chown(path.c_str(), pw->pw_uid, pw->pw_gid), 0);
}

// Long ago: a file written again shows it in its time.
void MakeOld(const std::string &path) {
  timespec t[2] = {{946684800, 0}, {946684800, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
}

long long Mtime(const std::string &path) {
  struct stat st{};
  stat(path.c_str(), &st);
  return st.st_mtim.tv_sec;
}

}  // namespace

// A read-only node file in the middle of a group, or a missing one in a
// directory where no file can be made: nothing is written, not even the
// files before it. A read-only directory alone stops nothing without the
// journal, and everything with it, since the journal cannot be made there.
TEST(WritePass, ForeseeableFailureStopsBeforeTheFirstWrite) {
  std::string mine = term::DefaultRec();
  mine[23] = 'Z';  // node 1 differs from the others, so that a copy writes
  const struct {
    std::vector<std::string> args;
    bool readonly_file, readonly_dir, third;
    const char *message;  // empty: the command succeeds
  } cases[] = {
      {{"set", "1-3", "bbs-name=New"}, true, false, true, "umbr2.dat: cannot be written: error 13 (Permission denied)"},
      {{"copy", "1", "2-3"}, true, false, true, "umbr2.dat: cannot be written: error 13 (Permission denied)"},
      {{"import", "-"}, true, false, true, "umbr2.dat: cannot be written: error 13 (Permission denied)"},
      {{"--no-journal", "set", "1-3", "bbs-name=New"}, false, true, false,
       "umbr3.dat: cannot be written: error 13 (Permission denied)"},
      {{"--no-journal", "copy", "1", "2-3"}, false, true, false,
       "umbr3.dat: cannot be written: error 13 (Permission denied)"},
      {{"--no-journal", "set", "1-3", "bbs-name=New"}, false, true, true, ""},
      {{"set", "1-3", "bbs-name=New"}, false, true, true,
       ".umbrsetup: the journal's folder cannot be made here: error 13 (Permission denied)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args[0] + (c.readonly_file ? " read-only file" : "") + (c.readonly_dir ? " read-only directory" : ""));
    term::Dir d;
    GiveToNobody(d.path);
    term::write_file(d.at("umbr1.dat"), mine);
    term::write_file(d.at("umbr2.dat"), term::DefaultRec(), c.readonly_file ? 0444 : 0664);
    if (c.third) term::write_file(d.at("umbr3.dat"), term::DefaultRec());
    for (const char *f : {"umbr1.dat", "umbr2.dat", "umbr3.dat"})
      if (term::exists(d.at(f))) GiveToNobody(d.at(f));
    if (c.readonly_dir) chmod(d.path.c_str(), 0555);
    auto before = ctl::Snapshot(d.path);
    ctl::Result r = Unprivileged(d.path, c.args, "[node.1]\nbbs-name = \"New\"\n[node.2]\ndaemon = true\n");
    chmod(d.path.c_str(), 0755);
    if (*c.message) {
      EXPECT_EQ(r.status, 3);
      EXPECT_EQ(r.err.substr(0, r.err.find("; nothing written")), std::string("umbrctl: ") + c.message);
      EXPECT_NE(r.err.find("; nothing written"), std::string::npos) << r.err;
      EXPECT_EQ(ctl::Snapshot(d.path), before);
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(ctl::Snapshot(d.path), before);
    }
  }
}

// A value the record already holds is no change: the file keeps its bytes
// and its time.
TEST(WritePass, EqualValuesLeaveTheFileUntouched) {
  std::string internal = term::DefaultRec();
  internal[21] = 4;  // internal login, with wfc clear
  const struct {
    const char *what;
    std::string rec;
    std::vector<std::string> args;
  } cases[] = {
      {"copy onto itself", term::DefaultRec(), {"copy", "1", "1"}},
      {"copy of an equal record", term::DefaultRec(), {"copy", "2", "1"}},
      {"the door type it has", internal, {"set", "1", "door-type=internal"}},
      {"the door type it has, by number", term::DefaultRec(), {"set", "1", "door-type=1"}},
      {"the name it has", term::DefaultRec(), {"set", "1", "bbs-name=Your BBS"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    term::Dir d;
    term::write_file(d.at("umbr1.dat"), c.rec);
    term::write_file(d.at("umbr2.dat"), c.rec);
    MakeOld(d.at("umbr1.dat"));
    ctl::Result r = ctl::Ctl(d.path, c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(term::read_file(d.at("umbr1.dat")), c.rec);
    EXPECT_EQ(Mtime(d.at("umbr1.dat")), 946684800);
  }
}

// A file that cannot be written but already holds what the command gives
// it is no change: it is left out, unread by the update, and the others
// are written.
TEST(WritePass, ReadOnlyFileHoldingTheValuesIsLeftOut) {
  std::string named = term::DefaultRec();
  named.replace(offsetof(TCONFIGREC, BBSNAME), 4, "\x03New");
  const struct {
    std::vector<std::string> args;
    std::string first, second;  // umbr1.dat, and the read-only umbr2.dat
    const char *written;
  } cases[] = {
      {{"set", "1-3", "bbs-name=New"}, term::DefaultRec(), named, "2 files"},
      {{"copy", "1", "2-3"}, named, named, "1 file"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args[0]);
    term::Dir d;
    GiveToNobody(d.path);
    term::write_file(d.at("umbr1.dat"), c.first);
    term::write_file(d.at("umbr2.dat"), c.second, 0444);
    term::write_file(d.at("umbr3.dat"), term::DefaultRec());
    for (const char *f : {"umbr1.dat", "umbr2.dat", "umbr3.dat"}) GiveToNobody(d.at(f));
    MakeOld(d.at("umbr2.dat"));
    ctl::Result r = Unprivileged(d.path, {"--no-journal", "-v", c.args[0], c.args[1], c.args[2]});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, std::string("umbrctl: ") + c.written + " written, 1 left as it was\n");
    EXPECT_EQ(term::read_file(d.at("umbr2.dat")), c.second);
    EXPECT_EQ(Mtime(d.at("umbr2.dat")), 946684800);
    EXPECT_EQ(term::read_file(d.at("umbr3.dat")), named);
  }
}

// A dangling link in the group whose file cannot be made (its directory is
// missing) stops the command before its first write; one whose directory
// is there gets its file, as any missing node does.
TEST(WritePass, DanglingLinkIntoMissingDirectoryStopsFirst) {
  for (bool there : {false, true}) {
    SCOPED_TRACE(there ? "directory there" : "directory missing");
    term::Dir d, elsewhere;
    std::string target = elsewhere.at(there ? "umbr3.dat" : "gone/umbr3.dat");
    ASSERT_EQ(symlink(target.c_str(), d.at("umbr3.dat").c_str()), 0);
    ctl::Result r = ctl::Ctl(d.path, {"set", "1-5", "bbs-name=New"});
    if (there) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(term::read_file(target).substr(offsetof(TCONFIGREC, BBSNAME), 4), "\x03New");
      EXPECT_TRUE(term::exists(d.at("umbr5.dat")));
    } else {
      EXPECT_EQ(r.status, 3);
      EXPECT_EQ(r.err, "umbrctl: umbr3.dat: cannot be written: error 2 (No such file or directory); nothing written\n");
      for (const char *f : {"umbr1.dat", "umbr2.dat", "umbr4.dat", "umbr5.dat"}) EXPECT_FALSE(term::exists(d.at(f))) << f;
    }
  }
}

// A dry run refuses what the real run refuses before its first write, with
// the same status and words, and neither writes: a read-only record, one
// that another user owns, a link (or a link to a link) into a missing
// directory, and a reset in a directory whose entries cannot be removed.
TEST(WritePass, DryRunFailsAsTheRealRunDoes) {
  const struct {
    const char *what;
    std::vector<std::string> dry, real;
    int status;  // the real run's, as root; as any other user the owner's case is its own file
  } cases[] = {
      {"read-only", {"import", "--dry-run", "-"}, {"import", "-"}, 3},
      {"another's", {"import", "--dry-run", "-"}, {"import", "-"}, geteuid() == 0 ? 3 : 0},
      {"link", {"import", "--dry-run", "-"}, {"import", "-"}, 3},
      {"link to a link", {"import", "--dry-run", "-"}, {"import", "-"}, 3},
      {"reset", {"reset", "--dry-run"}, {"reset", "--yes"}, 3},
      {"reset with a backup", {"reset", "--dry-run", "--backup", "BACKUP"}, {"reset", "--yes", "--backup", "BACKUP"}, 3},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.what);
    std::string what = c.what;
    term::Dir d, elsewhere;
    for (auto *args : {&c.dry, &c.real})
      for (auto &a : *args)
        if (a == "BACKUP") a = elsewhere.at("old");
    GiveToNobody(d.path);
    GiveToNobody(elsewhere.path);
    term::write_file(d.at("umbr1.dat"), term::DefaultRec());
    GiveToNobody(d.at("umbr1.dat"));
    term::write_file(d.at("umbr2.dat"), term::DefaultRec(), what == "read-only" ? 0444 : 0644);
    if (what != "another's") GiveToNobody(d.at("umbr2.dat"));
    if (what == "link") {
      ASSERT_EQ(symlink(elsewhere.at("gone/umbr3.dat").c_str(), d.at("umbr3.dat").c_str()), 0);
    }
    if (what == "link to a link") {
      ASSERT_EQ(symlink("gone/umbr3.dat", elsewhere.at("hop").c_str()), 0);
      ASSERT_EQ(symlink(elsewhere.at("hop").c_str(), d.at("umbr3.dat").c_str()), 0);
    }
    term::write_file(d.at("users.dat"), "players");
    if (what.substr(0, 5) == "reset") chmod(d.path.c_str(), 0555);
    auto before = ctl::Snapshot(d.path);
    const std::string text = "[node.1]\nbbs-name = \"New\"\n[node.2]\ndaemon = true\n[node.3]\ndaemon = true\n";
    ctl::Result dry = Unprivileged(d.path, c.dry, text);
    EXPECT_EQ(ctl::Snapshot(d.path), before);
    ctl::Result real = Unprivileged(d.path, c.real, text);
    chmod(d.path.c_str(), 0755);
    EXPECT_EQ(real.status, c.status) << real.err;
    EXPECT_EQ(dry.status, real.status) << dry.err;
    EXPECT_EQ(dry.err, real.err);
    if (c.status) {
      EXPECT_EQ(ctl::Snapshot(d.path), before);
    }
  }
}

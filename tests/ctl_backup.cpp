// umbrctl reset --backup: all or nothing. Into new directories, across file
// systems (a real small tmpfs in a mount namespace of its own), with too
// little room, and with a copy that fails half-way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ctlrun.h"
#include "fixtures.h"

using ctl::Ctl;
using ctl::Snapshot;

namespace {

// A game to reset beside the configuration, which stays.
struct Game : term::Dir {
  Game() {
    term::write_file(at("umbr1.dat"), term::DefaultRec());
    term::write_file(at("users.dat"), "players");
    term::write_file(at("users.idx"), "index");
    term::write_file(at("a.nws"), "news");
    term::write_file(at("cities1.dat"), "city");
  }
};

const std::vector<std::string> reset = {"users.dat", "users.idx", "a.nws", "cities1.dat"};

// The reset files gone from dir and, byte for byte, in backup.
void ExpectMoved(const std::map<std::string, std::string> &before, const std::string &dir,
                 const std::string &backup) {
  auto left = before, kept = std::map<std::string, std::string>{};
  for (auto &f : reset) {
    kept[f] = before.at(f);
    left.erase(f);
  }
  auto now = Snapshot(dir);
  for (auto &[name, bytes] : now)
    if (bytes == "/") left[name] = "/";  // the backup's own directory
  EXPECT_EQ(now, left);
  EXPECT_EQ(Snapshot(backup), kept);
}

struct Namespace {
  int status = -1;  // umbrctl's; -1 when no tmpfs could be mounted
  std::string err;
  std::string seen;  // the tmpfs copied out, modes, times and owners kept
};

// Runs umbrctl in dir, with a tmpfs of size bytes mounted at mount in a
// mount namespace of its own (a user namespace too, when not root); the
// tmpfs is copied out before the namespace goes. prefix runs umbrctl
// (prlimit, say).
Namespace InTmpfs(const std::string &dir, const std::string &mount, long size, std::vector<std::string> prefix,
                  std::vector<std::string> args, const std::string &program = UMBRCTL_PATH) {
  Namespace n;
  static term::Dir outs;  // one per run, removed at its end
  static int count = 0;
  std::string out = outs.at(std::to_string(count++));
  mkdir(out.c_str(), 0700);
  n.seen = out + "/seen";
  std::string script =
      "mount -t tmpfs -o size=\"$1\" tmpfs \"$2\" || exit 99\n"
      "cd \"$3\" || exit 98\n"
      "fs=$2 out=$4\n"
      "shift 4\n"
      "\"$@\" 2>\"$out/err\"\n"
      "echo $? >\"$out/status\"\n"
      "mkdir \"$out/seen\" && cp -a \"$fs/.\" \"$out/seen/\"\n";
  std::vector<std::string> argv = {"unshare", geteuid() == 0 ? "-m" : "-Urm", "sh", "-c", script, "sh",
                                   std::to_string(size), mount, dir, out};
  argv.insert(argv.end(), prefix.begin(), prefix.end());
  argv.push_back(program);
  argv.insert(argv.end(), args.begin(), args.end());
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char *> a;
    for (auto &s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    execvp("unshare", a.data());
    _exit(127);
  }
  int st;
  waitpid(pid, &st, 0);
  if (WIFEXITED(st) && WEXITSTATUS(st) == 0 && term::exists(out + "/status")) {
    n.status = std::stoi(term::read_file(out + "/status"));
    n.err = term::read_file(out + "/err");
  }
  return n;
}

struct stat Stat(const std::string &path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

}  // namespace

// New levels under a parent that exists, and an absolute path.
TEST(CtlBackup, IntoNewDirectories) {
  for (std::string where : {"old/game", "abs", "abs/two/levels"}) {
    SCOPED_TRACE(where);
    Game d;
    ASSERT_EQ(mkdir(d.at("old").c_str(), 0755), 0);
    auto before = Snapshot(d.path);
    std::string backup = where == "old/game" ? where : d.at(where);
    ctl::Result r = Ctl(d.path, {"reset", "--yes", "--backup", backup});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ExpectMoved(before, d.path, d.at(where));
  }
}

// What can be seen first stops the backup with nothing moved: a directory
// that cannot be written, the backup's or the game's own.
TEST(CtlBackup, RefusedBeforeTheFirstMove) {
  for (bool own : {false, true}) {
    SCOPED_TRACE(own ? "the game's directory" : "the backup's");
    Game d;
    ASSERT_EQ(mkdir(d.at("old").c_str(), 0755), 0);
    auto before = Snapshot(d.path);
    // As root the command runs as nobody, to whom neither directory is
    // open; else as the owner, who is shut out by the mode.
    if (!own) chmod(d.path.c_str(), 0777);
    if (geteuid() != 0) chmod(own ? d.path.c_str() : d.at("old").c_str(), 0555);
    // The journal would be refused first in a directory shut to its user.
    ctl::Result r = Ctl(d.path, {"--no-journal", "reset", "--yes", "--backup", "old"}, "", -1, true);
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find(own ? d.path + ": the files cannot be moved out of it: error 13"
                             : "old: cannot be written: error 13 (Permission denied); nothing moved"),
              std::string::npos)
        << r.err;
    chmod(d.at("old").c_str(), 0755);
    chmod(d.path.c_str(), 0755);
    EXPECT_EQ(Snapshot(d.path), before);
  }
}

// Across file systems: copied, synced, renamed into place, the originals
// gone, mode, times (a link's own included) and (as root) owner kept.
TEST(CtlBackup, AcrossFileSystems) {
  Game d;
  term::Dir mount;
  ASSERT_EQ(chmod(d.at("users.dat").c_str(), 0640), 0);
  const timespec old[2] = {{978307200, 0}, {978307200, 500}};  // 2001-01-01
  ASSERT_EQ(utimensat(AT_FDCWD, d.at("a.nws").c_str(), old, 0), 0);
  ASSERT_EQ(unlink(d.at("users.idx").c_str()), 0);
  ASSERT_EQ(symlink("users.dat", d.at("users.idx").c_str()), 0);
  const timespec older[2] = {{946684800, 0}, {946684800, 700}};  // 2000-01-01
  ASSERT_EQ(utimensat(AT_FDCWD, d.at("users.idx").c_str(), older, AT_SYMLINK_NOFOLLOW), 0);
  passwd *nobody = getpwnam("nobody");
  bool root = geteuid() == 0 && nobody;
  if (root) {
    ASSERT_EQ(chown(d.at("cities1.dat").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  auto before = Snapshot(d.path);
  Namespace n = InTmpfs(d.path, mount.path, 1 << 20, {}, {"reset", "--yes", "--backup", mount.path + "/old"});
  if (n.status < 0) GTEST_SKIP() << "no tmpfs: neither root nor a user namespace may mount one here";
  EXPECT_EQ(n.status, 0) << n.err;
  EXPECT_EQ(n.err, "");
  ExpectMoved(before, d.path, n.seen + "/old");
  EXPECT_EQ(Stat(n.seen + "/old/users.dat").st_mode & 07777, 0640u);
  EXPECT_EQ(Stat(n.seen + "/old/a.nws").st_mtim.tv_sec, old[1].tv_sec);
  EXPECT_EQ(Stat(n.seen + "/old/a.nws").st_mtim.tv_nsec, old[1].tv_nsec);
  EXPECT_EQ(Stat(n.seen + "/old/users.idx").st_mtim.tv_sec, older[1].tv_sec);
  EXPECT_EQ(Stat(n.seen + "/old/users.idx").st_mtim.tv_nsec, older[1].tv_nsec);
  if (root) {
    EXPECT_EQ(Stat(n.seen + "/old/cities1.dat").st_uid, nobody->pw_uid);
  }
}

// Too little room on the other file system: refused before the first
// move, and the directory made for it taken away again.
TEST(CtlBackup, NoRoomMovesNothing) {
  Game d;
  term::Dir mount;
  term::write_file(d.at("users.dat"), std::string(200000, 'u'));
  auto before = Snapshot(d.path);
  Namespace n = InTmpfs(d.path, mount.path, 64 << 10, {}, {"reset", "--yes", "--backup", mount.path + "/old"});
  if (n.status < 0) GTEST_SKIP() << "no tmpfs: neither root nor a user namespace may mount one here";
  EXPECT_EQ(n.status, 3);
  EXPECT_NE(n.err.find("umbrctl: " + mount.path + "/old: another file system, with "), std::string::npos) << n.err;
  EXPECT_NE(n.err.find("; nothing moved\n"), std::string::npos) << n.err;
  EXPECT_EQ(Snapshot(d.path), before);
  EXPECT_TRUE(Snapshot(n.seen).empty());
}

// A copy that fails half-way (here a file size limit): the files moved
// before it come back, and the message names file, destination and step.
TEST(CtlBackup, FailureHalfWayMovesBack) {
  Game d;
  term::Dir mount;
  term::write_file(d.at("a.nws"), std::string(50000, 'n'));
  const timespec old[2] = {{978307200, 0}, {978307200, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, d.at("users.dat").c_str(), old, 0), 0);
  ASSERT_EQ(chmod(d.at("users.dat").c_str(), 0600), 0);
  auto before = Snapshot(d.path);
  Namespace n = InTmpfs(d.path, mount.path, 1 << 20, {"prlimit", "--fsize=20000"},
                        {"reset", "--yes", "--backup", mount.path + "/old"});
  if (n.status < 0) GTEST_SKIP() << "no tmpfs: neither root nor a user namespace may mount one here";
  EXPECT_EQ(n.status, 3);
  EXPECT_EQ(n.err, "umbrctl: a.nws -> " + mount.path + "/old/a.nws: copy: error 27 (File too large); moving back the 2 moved before it\n"
                   "umbrctl: nothing moved: users.dat, users.idx came back as new copies, with their bytes, modes and "
                   "modification times, owners and groups\n");
  EXPECT_EQ(Snapshot(d.path), before);
  EXPECT_EQ(Stat(d.at("users.dat")).st_mtim.tv_sec, old[1].tv_sec);
  EXPECT_EQ(Stat(d.at("users.dat")).st_mode & 07777, 0600u);
  EXPECT_TRUE(Snapshot(n.seen).empty());  // no temporary file, no directory left
}

// The same failure for a user other than root, whose copies cannot take a
// group the user is not in: the message says what came back, and what it
// could not keep.
TEST(CtlBackup, RollBackSaysWhatCameBack) {
  passwd *nobody = getpwnam("nobody");
  if (geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root, to run umbrctl as nobody over files of root's group";
  Game d;
  term::Dir mount;
  term::write_file(d.at("a.nws"), std::string(50000, 'n'));
  for (const char *f : {"", "/users.dat", "/users.idx", "/a.nws", "/cities1.dat", "/umbr1.dat"})
    ASSERT_EQ(chown((d.path + f).c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(chown(d.at("users.dat").c_str(), nobody->pw_uid, 0), 0);  // root's group, which nobody is not in
  auto before = Snapshot(d.path);
  Namespace n = InTmpfs(d.path, mount.path, 1 << 20,
                        {"prlimit", "--fsize=20000", "setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                         "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"},
                        {"reset", "--yes", "--backup", mount.path + "/old"}, ctl::ReachableCtl());
  if (n.status < 0) GTEST_SKIP() << "no tmpfs could be mounted here";
  EXPECT_EQ(n.status, 3);
  EXPECT_EQ(n.err, "umbrctl: a.nws -> " + mount.path + "/old/a.nws: copy: error 27 (File too large); moving back the 2 moved before it\n"
                   "umbrctl: nothing moved: users.dat, users.idx came back as new copies, with their bytes, modes and "
                   "modification times; the group of users.dat could not be kept: it is this user's now\n");
  EXPECT_EQ(Snapshot(d.path), before);
  EXPECT_EQ(Stat(d.at("users.dat")).st_gid, nobody->pw_gid);  // as the message says
  EXPECT_EQ(Stat(d.at("users.idx")).st_gid, nobody->pw_gid);
}

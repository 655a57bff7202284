// umbrctl when the directory fails it: a listing or a record it cannot
// read, standard output that cannot be written, an endless import. A
// failure never exits 0, and nothing is left half done.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "ctl.h"
#include "ctlrun.h"
#include "fixtures.h"

using ctl::Ctl;
using ctl::Snapshot;

namespace {

struct Game : term::Dir {
  Game() {
    term::write_file(at("umbr1.dat"), term::DefaultRec());
    term::write_file(at("umbr2.dat"), term::DefaultRec());
    term::write_file(at("umbr3.dat"), term::DefaultRec());
    term::write_file(at("setup.dat"), term::DefaultSetup());
    term::write_file(at("maint.dat"), term::DefaultMaint());
    term::write_file(at("lockfile.lck"), std::string(256, '\0'));
    term::write_file(at("users.dat"), "players");
    term::write_file(at("a.nws"), "news");
    term::write_file(at("cities1.dat"), "city");
  }
};

// Standard output on /dev/full, standard input empty: status and standard
// error.
ctl::Result ToFull(const std::string &dir, std::vector<std::string> args) {
  int err[2];
  if (pipe(err) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid == 0) {
    int full = open("/dev/full", O_WRONLY), none = open("/dev/null", O_RDONLY);
    if (full < 0 || none < 0 || chdir(dir.c_str()) != 0) _exit(125);
    dup2(none, 0);
    dup2(full, 1);
    dup2(err[1], 2);
    std::vector<char *> argv = {const_cast<char *>("umbrctl")};
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(UMBRCTL_PATH, argv.data());
    _exit(126);
  }
  close(err[1]);
  ctl::Result r;
  char buf[4096];
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) r.err.append(buf, static_cast<std::size_t>(n));
  close(err[0]);
  int st;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

}  // namespace

// A directory that can be entered but not listed (nobody in a 0333
// directory): never "no nodes", never a reset half done.
TEST(CtlFailures, ListingThatFailsIsAFileError) {
  Game d;
  ASSERT_EQ(chmod(d.path.c_str(), 0333), 0);
  const std::vector<std::vector<std::string>> commands = {
      {"show"}, {"show", "--json"}, {"export"}, {"check"}, {"reset", "--yes"}, {"reset", "--dry-run"},
      {"reset", "--yes", "--backup", "/tmp"}, {"set", "all", "daemon=yes"}, {"get", "all", "daemon"}};
  for (auto &args : commands) {
    SCOPED_TRACE(args[0] + " " + args.back());
    ctl::Result r = Ctl(d.path, args, "", -1, true);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("umbrctl: " + d.path + ": cannot list: error 13 (Permission denied)"), std::string::npos)
        << r.err;
    chmod(d.path.c_str(), 0755);
    EXPECT_EQ(Snapshot(d.path), Snapshot(Game().path));
    chmod(d.path.c_str(), 0333);
  }
  chmod(d.path.c_str(), 0755);
}

// An unreadable record: the rest is printed, the file named, status 3.
TEST(CtlFailures, UnreadableRecordKeepsPrintingAndFails) {
  Game d;
  ASSERT_EQ(chmod(d.at("umbr2.dat").c_str(), 0), 0);
  auto before = Snapshot(d.path);
  const std::string named = "umbrctl: umbr2.dat: unreadable, error 13 (Permission denied)";
  ctl::Result r = Ctl(d.path, {"export"}, "", -1, true);
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("[node.1]\n"), std::string::npos);
  EXPECT_NE(r.out.find("[node.3]\n"), std::string::npos);
  EXPECT_NE(r.out.find("# node.2: umbr2.dat unreadable, error 13 (Permission denied), not exported\n"),
            std::string::npos)
      << r.out;
  r = Ctl(d.path, {"show"}, "", -1, true);
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("\n3  "), std::string::npos) << r.out;
  r = Ctl(d.path, {"show", "--json"}, "", -1, true);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(nlohmann::json::parse(r.out)["nodes"][1]["file-state"], "unreadable");
  // A file error outranks a finding; a missing node is not one.
  r = Ctl(d.path, {"check"}, "", -1, true);
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.out.find("umbr2.dat: file: unreadable"), std::string::npos) << r.out;
  r = Ctl(d.path, {"get", "1-4", "daemon"}, "", -1, true);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "1\tno\n3\tno\n");
  EXPECT_NE(r.err.find("umbr4.dat: missing"), std::string::npos) << r.err;
  EXPECT_EQ(Snapshot(d.path), before);
  EXPECT_EQ(Ctl(d.path, {"export", "1,3,4"}).status, 0);
}

// Every way of printing is checked: help, each command's help, the
// version, a command's output, and output that goes with another status
// (check's findings, an unreadable file): what was not written makes it 3.
TEST(CtlFailures, FullStandardOutput) {
  Game d;
  term::write_file(d.at("umbr9.dat"), "short");  // check finds it, show tells it
  const std::vector<std::vector<std::string>> commands = {
      {"--help"}, {"--version"}, {"show", "--help"}, {"get", "--help"}, {"set", "--help"}, {"copy", "--help"},
      {"check", "--help"}, {"export", "--help"}, {"import", "--help"}, {"lock", "--help"}, {"reset", "--help"},
      {"export"}, {"show"}, {"show", "--json"}, {"get", "1", "bbs-name"}, {"check"}, {"check", "--json"},
      {"reset", "--dry-run"}, {"import", "--dry-run", "-"}};
  for (auto &args : commands) {
    std::string named;
    for (auto &a : args) named += " " + a;
    SCOPED_TRACE(named);
    ctl::Result r = ToFull(d.path, args);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "umbrctl: standard output: error 28 (No space left on device)\n");
  }
  // Where the output is written, the same commands say 0, or what they found.
  EXPECT_EQ(Ctl(d.path, {"--version"}).status, 0);
  EXPECT_EQ(Ctl(d.path, {"check"}).status, 1);
}

// The largest export a directory can give: 65,536 nodes, each with every
// text at its limit in escapes, flags and door type as numbers.
TEST(CtlFailures, ImportLimitLiesAboveTheLargestExport) {
  term::Dir d;
  std::string node(sizeof(TCONFIGREC), '\xff');
  for (int i = 0; i < node_kind.nfields; i++) {
    const field_def &f = node_kind.fields[i];
    if (f.kind != field_kind::text) continue;
    node[f.off] = static_cast<char>(f.size);
    node.replace(f.off + 1, f.size, f.size, '\x01');
  }
  std::string game(356, '\xff'), maint(514, '\xff');
  game.replace(1, 255, std::string(255, '\x01'));
  term::write_file(d.at("umbr-32768.dat"), node);
  term::write_file(d.at("setup.dat"), game);
  term::write_file(d.at("maint.dat"), maint);
  ctl::Result r = Ctl(d.path, {"export"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::size_t table = r.out.size() - r.out.find("\n[node.");
  EXPECT_GT(table, 1200u);  // every text in escapes
  EXPECT_LT(r.out.size() + 65535 * table, import_max);
  term::Dir e;
  r = Ctl(e.path, {"import", "-"}, r.out);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(term::read_file(e.at("umbr-32768.dat")), node);
}

// An endless import is refused at the limit; one that runs out of memory
// first says so. Neither is a crash, and nothing is written.
TEST(CtlFailures, EndlessImport) {
  term::Dir d;
  ctl::Result r = Ctl(d.path, {"import", "/dev/zero"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "umbrctl: /dev/zero: more than 96 MiB, far past any export; nothing written\n");
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address space limit and the address sanitizer do not go together";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "an address space limit and the address sanitizer do not go together";
#endif
#endif
  r = Ctl(d.path, {"import", "/dev/zero"}, "", -1, false, 64l << 20);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "umbrctl: out of memory; stopped\n");
  EXPECT_TRUE(Snapshot(d.path).empty());
}

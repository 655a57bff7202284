// umbrctl reset keeps the game's files where an undo finds them: in the
// journal's reset-N folder, the last three resets of them, or in the
// --backup directory; forget removes the kept ones and tells the room.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "ctlrun.h"
#include "fixtures.h"

using ctl::Ctl;
using ctl::Snapshot;
using nlohmann::json;

namespace {

struct Game : term::Dir {
  explicit Game(const std::string &round = "players") {
    term::write_file(at("umbr1.dat"), term::DefaultRec());
    term::write_file(at("users.dat"), round);
    term::write_file(at("a.nws"), "news");
  }
};

// The journal's last line.
json LastLine(const std::string &journal) {
  std::ifstream f(journal);
  std::string line, last;
  while (std::getline(f, line))
    if (!line.empty()) last = line;
  return last.empty() ? json() : json::parse(last);
}

// The reset folders, by number.
std::map<long, std::string> Folders(const std::string &dir) {
  std::map<long, std::string> found;
  for (auto &[name, bytes] : Snapshot(dir + "/.umbrsetup"))
    if (name.rfind("reset-", 0) == 0) found[std::stol(name.substr(6))] = dir + "/.umbrsetup/" + name;
  return found;
}

unsigned long long Blocks(const std::string &path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return static_cast<unsigned long long>(st.st_blocks) * 512;
}

}  // namespace

// Where the files go, and what the journal says of it: into a reset
// folder, into --backup's directory, or nowhere with --no-journal.
TEST(CtlResetKeep, WhereTheFilesGo) {
  const struct {
    const char *name;
    std::vector<std::string> args;
    bool kept, journal;
  } cases[] = {
      {"kept", {"reset", "--yes"}, true, true},
      {"backup", {"reset", "--yes", "--backup", "old"}, true, true},
      {"no journal", {"--no-journal", "reset", "--yes"}, false, false},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    Game d;
    ctl::Result r = Ctl(d.path, c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto left = Snapshot(d.path);
    EXPECT_EQ(left.count("users.dat") + left.count("a.nws"), 0u);
    EXPECT_EQ(left.count("umbr1.dat"), 1u);
    EXPECT_EQ(term::exists(d.at(".umbrsetup")), c.journal);
    if (!c.journal) continue;
    json line = LastLine(d.at(".umbrsetup/journal"));
    ASSERT_TRUE(line.is_object());
    EXPECT_EQ(line["kind"], "reset");
    EXPECT_EQ(line["command"], "reset");
    std::string folder = c.args.back() == "old" ? "old" : ".umbrsetup/reset-" + std::to_string(line["change"].get<long>());
    EXPECT_EQ(line["folder"], folder);
    std::map<std::string, std::string> went;
    for (auto &f : line["files"]) went[f["name"]] = f["to"];
    EXPECT_EQ(went, (std::map<std::string, std::string>{{"users.dat", folder + "/users.dat"}, {"a.nws", folder + "/a.nws"}}));
    EXPECT_EQ(Snapshot(d.at(folder)), (std::map<std::string, std::string>{{"users.dat", "players"}, {"a.nws", "news"}}));
  }
}

// A fourth reset removes the oldest folder before umbrctl ends; forget
// refuses a number that is no kept reset, then removes the kept ones and
// tells the room each gave back.
TEST(CtlResetKeep, LastThreeThenForget) {
  term::Dir d;
  for (int round = 1; round <= 4; round++) {
    term::write_file(d.at("users.dat"), std::string(5000, static_cast<char>('0' + round)));
    ASSERT_EQ(Ctl(d.path, {"reset", "--yes"}).status, 0);
  }
  auto folders = Folders(d.path);
  ASSERT_EQ(folders.size(), 3u);
  std::string rounds;
  for (auto &[n, f] : folders) rounds += term::read_file(f + "/users.dat").substr(0, 1);
  EXPECT_EQ(rounds, "234");

  long first = folders.begin()->first;
  ctl::Result r = Ctl(d.path, {"forget", "1", std::to_string(first)});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("umbrctl: 1: no kept reset; the kept ones are: "), std::string::npos) << r.err;
  EXPECT_EQ(Folders(d.path), folders);  // nothing removed

  std::string f = folders.begin()->second;
  std::string room = std::to_string(Blocks(f) + Blocks(f + "/users.dat"));
  r = Ctl(d.path, {"forget", std::to_string(first)});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("reset " + std::to_string(first) + ": " + room + " bytes (", 0), 0u) << r.out << room;
  EXPECT_NE(r.out.find("\nfreed " + room + " bytes ("), std::string::npos) << r.out;
  EXPECT_EQ(Folders(d.path).size(), 2u);

  r = Ctl(d.path, {"forget"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << r.out;  // two resets and the sum
  EXPECT_TRUE(Folders(d.path).empty());
  r = Ctl(d.path, {"forget"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "umbrctl: no reset is kept\n");
}

// forget follows no link: one in a kept folder goes itself, a reset-N that
// is a link is no kept reset, and a journal folder that is a link, or that
// others may write, is refused.
TEST(CtlResetKeep, ForgetFollowsNoLink) {
  term::Dir d, outside;
  term::write_file(outside.at("precious"), "keep me");
  ASSERT_EQ(mkdir(outside.at("sub").c_str(), 0755), 0);
  term::write_file(outside.at("sub/inner"), "keep me too");
  ASSERT_EQ(mkdir(d.at(".umbrsetup").c_str(), 0775), 0);
  ASSERT_EQ(mkdir(d.at(".umbrsetup/reset-8").c_str(), 0770), 0);
  ASSERT_EQ(mkdir(d.at(".umbrsetup/reset-8/deeper").c_str(), 0770), 0);
  ASSERT_EQ(symlink(outside.at("precious").c_str(), d.at(".umbrsetup/reset-8/users.dat").c_str()), 0);
  ASSERT_EQ(symlink(outside.at("sub").c_str(), d.at(".umbrsetup/reset-8/deeper/sub").c_str()), 0);
  ASSERT_EQ(symlink(outside.path.c_str(), d.at(".umbrsetup/reset-9").c_str()), 0);
  auto before = Snapshot(outside.path);

  ctl::Result r = Ctl(d.path, {"forget", "9"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "umbrctl: 9: no kept reset; the kept ones are: 8\numbrctl: nothing removed\n");
  r = Ctl(d.path, {"forget"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Snapshot(d.at(".umbrsetup")), (std::map<std::string, std::string>{{"reset-9", "-> " + outside.path}}));
  EXPECT_EQ(Snapshot(outside.path), before);
  EXPECT_EQ(term::read_file(outside.at("sub/inner")), "keep me too");

  // The journal's folder itself: a link to a folder with a kept reset, and
  // one that others may write.
  ASSERT_EQ(mkdir(outside.at("reset-3").c_str(), 0770), 0);
  term::write_file(outside.at("reset-3/users.dat"), "x");
  term::Dir e;
  ASSERT_EQ(symlink(outside.path.c_str(), e.at(".umbrsetup").c_str()), 0);
  r = Ctl(e.path, {"forget"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "umbrctl: .umbrsetup: a symbolic link, not the journal's own folder; nothing removed\n");
  EXPECT_EQ(term::read_file(outside.at("reset-3/users.dat")), "x");
  ASSERT_EQ(chmod(d.at(".umbrsetup").c_str(), 0777), 0);
  ASSERT_EQ(mkdir(d.at(".umbrsetup/reset-4").c_str(), 0770), 0);
  r = Ctl(d.path, {"forget"});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("(it is writable by others); nothing removed"), std::string::npos) << r.err;
  EXPECT_TRUE(term::exists(d.at(".umbrsetup/reset-4")));
}

// A file that cannot be renamed into the folder (here the journal's folder
// is another file system) is deleted, told, and the line says so.
TEST(CtlResetKeep, UnrenamableFileIsDeleted) {
  Game d;
  ASSERT_EQ(mkdir(d.at(".umbrsetup").c_str(), 0775), 0);
  ctl::Namespace n = ctl::InTmpfs(d.path, d.at(".umbrsetup"), "size=1048576,mode=0775", {}, {"reset", "--yes"});
  if (n.status < 0) GTEST_SKIP() << "no tmpfs: neither root nor a user namespace may mount one here";
  EXPECT_EQ(n.status, 0) << n.err;
  EXPECT_NE(n.err.find("umbrctl: users.dat: could not be kept: error 18 (Invalid cross-device link); deleted\n"),
            std::string::npos)
      << n.err;
  auto left = Snapshot(d.path);
  EXPECT_EQ(left.count("users.dat") + left.count("a.nws"), 0u);
  json line = LastLine(n.seen + "/journal");
  ASSERT_TRUE(line.is_object());
  EXPECT_TRUE(line["folder"].is_null()) << line;
  std::map<std::string, bool> deleted;
  for (auto &f : line["files"]) deleted[f["name"]] = f.value("deleted", false) && !f.contains("to");
  EXPECT_EQ(deleted, (std::map<std::string, bool>{{"users.dat", true}, {"a.nws", true}}));
  for (auto &[name, bytes] : Snapshot(n.seen)) EXPECT_NE(name.rfind("reset-", 0), 0u) << name;
}

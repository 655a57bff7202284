// The game reset through a real terminal: R takes the player data away at
// once, one progress row per group, and the menu comes straight back. The
// files are kept in the journal's folder, .umbrsetup/reset-N, the last
// three resets of them.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <vector>

#include "fixtures.h"

using term::In;
using term::MenuUp;
using term::Session;

namespace {

const int grey = 8, black = 0;
const std::string clear = "\x1b[H\x1b[2J";
const std::string done1 = "Removing User files [..] Done", done2 = "Removing E-Mails [....] Done!";

std::string Pattern(std::size_t n, int seed) {
  std::string t(n, '\0');
  for (std::size_t k = 0; k < n; k++) t[k] = static_cast<char>(k * 13 + static_cast<std::size_t>(seed));
  return t;
}

// The configuration files, the lock file included, as start-up finds them.
const char *const config[] = {"umbr0.dat", "maint.dat", "setup.dat", "lockfile.lck"};

struct DataDir : term::Dir {
  DataDir() {
    term::write_file(at("umbr0.dat"), Pattern(sizeof(TCONFIGREC), 1));
    term::write_file(at("maint.dat"), Pattern(514, 2));
    term::write_file(at("setup.dat"), Pattern(356, 3));
    term::write_file(at("lockfile.lck"), Pattern(256, 4));
  }
  void files(std::initializer_list<const char *> names) const {
    for (auto n : names) term::write_file(at(n), n);
  }
  void link(const char *name, const char *target) const { ASSERT_EQ(symlink(target, at(name).c_str()), 0); }
};

// Every name in the directory, and those of its subdirectories as
// "sub/name"; the journal's folder left out.
std::set<std::string> Listing(const std::string &dir, const std::string &prefix = "") {
  std::set<std::string> names;
  DIR *d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent *e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == ".." || (prefix.empty() && n == ".umbrsetup")) continue;
    names.insert(prefix + n);
    struct stat st {};
    if (lstat((dir + "/" + n).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      for (auto &m : Listing(dir + "/" + n, prefix + n + "/")) names.insert(m);
  }
  closedir(d);
  return names;
}

// The reset folders in the journal's folder, by number.
std::map<long, std::string> Folders(const std::string &dir) {
  std::map<long, std::string> found;
  DIR *d = opendir((dir + "/.umbrsetup").c_str());
  if (!d) return found;
  while (dirent *e = readdir(d)) {
    std::string n = e->d_name;
    if (n.rfind("reset-", 0) == 0) found[std::stol(n.substr(6))] = dir + "/.umbrsetup/" + n;
  }
  closedir(d);
  return found;
}

// What the one reset folder holds, each name with its bytes (a link as
// "-> " and its target).
std::map<std::string, std::string> Kept(const std::string &dir) {
  std::map<std::string, std::string> kept;
  auto folders = Folders(dir);
  EXPECT_EQ(folders.size(), 1u);
  if (folders.empty()) return kept;
  std::string f = folders.begin()->second;
  for (auto &n : Listing(f)) {
    char t[256];
    ssize_t k = readlink((f + "/" + n).c_str(), t, sizeof t);
    kept[n] = k >= 0 ? "-> " + std::string(t, static_cast<std::size_t>(k)) : term::read_file(f + "/" + n);
  }
  return kept;
}

struct stat Stat(const std::string &path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

std::set<std::string> WithConfig(std::set<std::string> names) {
  for (auto n : config) names.insert(n);
  return names;
}

// Presses R in the menu and gives back the reset's screen, which the menu
// paints over at once: the output up to the menu's own clear, replayed.
std::unique_ptr<term::Replay> Reset(Session &s) {
  std::size_t m = s.mark();
  s.send("R");
  bool two = s.wait([&] {
    std::string t = s.since(m);
    std::size_t a = t.find(clear);
    return a != std::string::npos && t.find(clear, a + 1) != std::string::npos;
  });
  EXPECT_TRUE(two) << s.screen();
  EXPECT_TRUE(MenuUp(s)) << s.screen();
  EXPECT_TRUE(s.wait_idle());  // back waiting for a key in the menu
  EXPECT_TRUE(s.running());
  std::size_t first = s.output().find(clear, m);
  std::size_t menu = s.output().find(clear, first + 1);
  return std::make_unique<term::Replay>(std::string_view(s.output()).substr(0, menu));
}

// The logical lines as the screen shows them: 80 columns a row, longer ones
// running on into the next row; every written cell grey on black.
void ExpectRows(const term::Replay &r, const std::vector<std::string> &lines) {
  int row = 1;
  for (auto &line : lines) {
    for (std::size_t at = 0; at < line.size(); at += 80, row++) {
      std::string want = line.substr(at, 80);
      EXPECT_EQ(r.row(row), want + std::string(80 - want.size(), ' ')) << "row " << row;
      for (int c = 1; c <= static_cast<int>(want.size()); c++) {
        EXPECT_EQ(r.fg(c, row), grey) << "row " << row << " col " << c;
        EXPECT_EQ(r.bg(c, row), black) << "row " << row << " col " << c;
      }
    }
  }
  for (; row <= 25; row++) EXPECT_EQ(r.row(row), std::string(80, ' ')) << "row " << row;
}

std::string Row(const std::string &label, std::size_t dots) { return label + std::string(dots, '.') + "] Done!"; }

}  // namespace

TEST(Reset, RowsAndDeletions) {
  const struct {
    const char *name;
    std::vector<std::string> files;
    std::size_t news, noplay, cities;
    std::set<std::string> survivors;
  } cases[] = {
      {"nothing to delete", {"readme.txt"}, 0, 0, 0, {"readme.txt"}},
      {"every fixed name",
       {"users.dat", "users.idx", "email.jdt", "email.jdx", "email.jhr", "email.jlr"}, 0, 0, 0, {}},
      {"two news files, one no-play file", {"a.nws", "b.nws", "x.npl", "users.dat"}, 2, 1, 0, {}},
      {"cities", {"cities1.dat", "citiesX.dat", "cities..dat", "cities.dat", "cities12.dat", "CITIES1.DAT"},
       0, 0, 3, {"cities.dat", "cities12.dat", "CITIES1.DAT"}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    DataDir d;
    for (auto &f : c.files) term::write_file(d.at(f), f);
    Session s(In(d));
    ASSERT_TRUE(MenuUp(s)) << s.screen();
    auto r = Reset(s);
    ExpectRows(*r, {done1, done2, Row("Removing News Files [", c.news), Row("Removing No Play Files [", c.noplay),
                    Row("Removing Cities files [", c.cities)});
    EXPECT_EQ(Listing(d.path), WithConfig(c.survivors));
    std::map<std::string, std::string> gone;
    for (auto &f : c.files)
      if (!c.survivors.count(f)) gone[f] = f;
    if (gone.empty()) EXPECT_TRUE(Folders(d.path).empty());  // nothing kept, no folder
    else EXPECT_EQ(Kept(d.path), gone);
  }
}

// Every kind of entry, looked at by its name alone; only the current
// directory; links judged by what they name and deleted themselves.
TEST(Reset, EveryKindOfEntry) {
  DataDir d;
  d.files({"users.dat", "email.jhr", "a.nws", ".nws", "a.b.nws", "NEWS.NWS", "nws", "a.nwsx", "keep.txt",
           "x.npl", "x.NPL", "cities1.dat", "cities.dat", "cities12.dat"});
  term::write_file(d.at("ro.nws"), "ro", 0444);
  ASSERT_EQ(mkdir(d.at("old.nws").c_str(), 0755), 0);
  term::write_file(d.at("old.nws/in.txt"), "in");
  ASSERT_EQ(mkdir(d.at("sub").c_str(), 0755), 0);
  term::write_file(d.at("sub/inner.nws"), "inner");
  d.link("linked.nws", "keep.txt");     // deleted, its target kept
  d.link("dirlink.nws", "old.nws");     // names a directory: deleted itself
  d.link("dangling.nws", "missing");    // names nothing: passed over
  d.link("news.lnk", "NEWS.NWS");       // its own name does not match
  std::map<std::string, std::string> before;
  for (auto n : config) before[n] = term::read_file(d.at(n));
  Session s(In(d, true));
  ASSERT_TRUE(MenuUp(s)) << s.screen();
  auto r = Reset(s);
  ExpectRows(*r, {done1, done2, Row("Removing News Files [", 7), Row("Removing No Play Files [", 1),
                  Row("Removing Cities files [", 1)});
  EXPECT_EQ(Listing(d.path), WithConfig({"NEWS.NWS", "nws", "a.nwsx", "keep.txt", "x.NPL", "cities.dat",
                                         "cities12.dat", "old.nws", "old.nws/in.txt", "sub", "sub/inner.nws",
                                         "dangling.nws", "news.lnk"}));
  EXPECT_EQ(Kept(d.path), (std::map<std::string, std::string>{
                              {"users.dat", "users.dat"}, {"email.jhr", "email.jhr"}, {"a.nws", "a.nws"},
                              {".nws", ".nws"}, {"a.b.nws", "a.b.nws"}, {"ro.nws", "ro"}, {"x.npl", "x.npl"},
                              {"cities1.dat", "cities1.dat"}, {"linked.nws", "-> keep.txt"},
                              {"dirlink.nws", "-> old.nws"}}));
  EXPECT_EQ(term::read_file(d.at("keep.txt")), "keep.txt");
  for (auto n : config) EXPECT_EQ(term::read_file(d.at(n)), before[n]) << n;
  s.send("Q");
  EXPECT_EQ(s.wait_exit(), 0);
  for (auto n : config) EXPECT_EQ(term::read_file(d.at(n)), before[n]) << n;
}

// A directory that forbids deletion still shows a dot for every attempt; one
// that cannot be listed gives the searches nothing, but its fixed names go.
TEST(Reset, DirectoryPermissions) {
  const struct {
    const char *name;
    mode_t mode;
    std::size_t dots;
    std::set<std::string> survivors;
    std::map<std::string, std::string> kept;  // no folder where none can be made
  } cases[] = {
      {"read-only", 0555, 1, {"users.dat", "email.jdt", "a.nws", "x.npl", "cities1.dat"}, {}},
      {"unlistable", 0311, 0, {"a.nws", "x.npl", "cities1.dat"}, {{"users.dat", "users.dat"}, {"email.jdt", "email.jdt"}}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    DataDir d;
    d.files({"users.dat", "email.jdt", "a.nws", "x.npl"});
    term::write_file(d.at("cities1.dat"), "ro", 0444);
    ASSERT_EQ(chmod(d.path.c_str(), c.mode), 0);
    Session s(In(d, true));
    ASSERT_TRUE(MenuUp(s)) << s.screen();
    auto r = Reset(s);
    ExpectRows(*r, {done1, done2, Row("Removing News Files [", c.dots), Row("Removing No Play Files [", c.dots),
                    Row("Removing Cities files [", c.dots)});
    EXPECT_EQ(Listing(d.path), WithConfig(c.survivors));
    if (c.kept.empty()) EXPECT_TRUE(Folders(d.path).empty());
    else EXPECT_EQ(Kept(d.path), c.kept);
  }
}

// Dots past the right edge run on into the next rows.
TEST(Reset, ManyEntriesWrap) {
  DataDir d;
  // Appended: a literal + a temporary string draws a false -Wrestrict from GCC 12.
  for (int k = 0; k < 300; k++) term::write_file(d.at(std::string("n").append(std::to_string(k)).append(".nws")), "n");
  Session s(In(d));
  ASSERT_TRUE(MenuUp(s)) << s.screen();
  auto r = Reset(s);
  ExpectRows(*r, {done1, done2, Row("Removing News Files [", 300), Row("Removing No Play Files [", 0),
                  Row("Removing Cities files [", 0)});
  EXPECT_EQ(Listing(d.path), WithConfig({}));
}

// A kept file is the same file, renamed: its bytes, mode and times stay,
// and the folder is closed to others. The journal says where each went.
TEST(Reset, KeepsEachFileAsItWas) {
  DataDir d;
  term::write_file(d.at("users.dat"), Pattern(3000, 7), 0640);
  term::write_file(d.at("a.nws"), "news", 0600);
  const timespec old[2] = {{978307200, 0}, {978307200, 123456789}};  // 2001-01-01
  ASSERT_EQ(utimensat(AT_FDCWD, d.at("users.dat").c_str(), old, 0), 0);
  struct stat before {};
  ASSERT_EQ(lstat(d.at("users.dat").c_str(), &before), 0);
  Session s(In(d));
  ASSERT_TRUE(MenuUp(s)) << s.screen();
  Reset(s);
  auto folders = Folders(d.path);
  ASSERT_EQ(folders.size(), 1u);
  std::string f = folders.begin()->second;
  struct stat kept {}, folder {};
  ASSERT_EQ(lstat((f + "/users.dat").c_str(), &kept), 0);
  EXPECT_EQ(term::read_file(f + "/users.dat"), Pattern(3000, 7));
  EXPECT_EQ(kept.st_mode & 07777, 0640u);
  EXPECT_EQ(kept.st_mtim.tv_sec, old[1].tv_sec);
  EXPECT_EQ(kept.st_mtim.tv_nsec, old[1].tv_nsec);
  EXPECT_EQ(kept.st_ino, before.st_ino);
  EXPECT_EQ(Stat(f + "/a.nws").st_mode & 07777, 0600u);
  ASSERT_EQ(lstat(f.c_str(), &folder), 0);
  EXPECT_TRUE(S_ISDIR(folder.st_mode));
  EXPECT_EQ(folder.st_mode & 07007, 0u) << std::oct << folder.st_mode;  // 0770 under the umask
  std::string at = std::string(".umbrsetup/reset-").append(std::to_string(folders.begin()->first));
  std::string journal = term::read_file(d.at(".umbrsetup/journal"));
  std::vector<std::string> wants = {"\"kind\":\"reset\"", std::string("\"folder\":\"").append(at).append("\""),
                                    std::string("{\"name\":\"users.dat\",\"to\":\"").append(at).append("/users.dat\"}"),
                                    std::string("{\"name\":\"a.nws\",\"to\":\"").append(at).append("/a.nws\"}")};
  for (auto &want : wants)
    EXPECT_NE(journal.find(want), std::string::npos) << want << "\n" << journal;
  s.send("Q");
  EXPECT_EQ(s.wait_exit(), 0);
}

// Only the last three resets stay: the oldest folder goes in a process of
// its own once a fourth is made, while the menu answers at once.
TEST(Reset, KeepsTheLastThree) {
  DataDir d;
  Session s(In(d));
  ASSERT_TRUE(MenuUp(s)) << s.screen();
  for (int round = 1; round <= 4; round++) {
    term::write_file(d.at("users.dat"), "round " + std::to_string(round));
    Reset(s);
  }
  EXPECT_TRUE(s.wait([&] { return Folders(d.path).size() == 3; })) << Folders(d.path).size();
  auto folders = Folders(d.path);
  std::vector<std::string> rounds;
  for (auto &[n, f] : folders) {
    rounds.push_back(term::read_file(f + "/users.dat"));
    EXPECT_EQ(Stat(f).st_mode & 07007, 0u) << f;
  }
  EXPECT_EQ(rounds, (std::vector<std::string>{"round 2", "round 3", "round 4"}));
  s.send("Q");
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_TRUE(s.mode_restored());
}

// The game reset through a real terminal: R deletes the player data at once,
// one progress row per group, and the menu comes straight back.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>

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
// "sub/name".
std::set<std::string> Listing(const std::string &dir, const std::string &prefix = "") {
  std::set<std::string> names;
  DIR *d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent *e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    names.insert(prefix + n);
    struct stat st {};
    if (lstat((dir + "/" + n).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      for (auto &m : Listing(dir + "/" + n, prefix + n + "/")) names.insert(m);
  }
  closedir(d);
  return names;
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
  } cases[] = {
      {"read-only", 0555, 1, {"users.dat", "email.jdt", "a.nws", "x.npl", "cities1.dat"}},
      {"unlistable", 0311, 0, {"a.nws", "x.npl", "cities1.dat"}},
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

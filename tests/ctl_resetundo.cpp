// R on umbrsetup's main menu, taken back by umbrctl undo: every file back
// as it was; refused, with nothing moved, once the game has made one of
// its names again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "ctlrun.h"
#include "fixtures.h"

using ctl::Ctl;

namespace {

// The players' files: bytes, mode and both times, which a rename keeps.
struct kept {
  std::string bytes;
  mode_t mode;
  timespec mtime;
};

std::map<std::string, kept> Players(const term::Dir &d) {
  std::map<std::string, kept> m;
  for (const char *f : {"users.dat", "a.nws"}) {
    struct stat st {};
    if (lstat(d.at(f).c_str(), &st) != 0) continue;
    m[f] = {term::read_file(d.at(f)), st.st_mode, st.st_mtim};
  }
  return m;
}

bool operator==(const kept &a, const kept &b) {
  return a.bytes == b.bytes && a.mode == b.mode && a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec;
}

// The journal's folder, each reset folder's files with it.
std::map<std::string, std::string> Folder(const term::Dir &d) {
  std::map<std::string, std::string> m = ctl::Snapshot(d.at(".umbrsetup"));
  for (const auto &[name, what] : std::map<std::string, std::string>(m))
    if (what == "/")
      for (const auto &[file, bytes] : ctl::Snapshot(d.at(".umbrsetup/" + name))) m[name + "/" + file] = bytes;
  return m;
}

// R in a fresh umbrsetup, until the reset's line is in the journal and the
// menu is back; then Q.
void PressR(const term::Dir &d) {
  std::size_t resets = 0;
  auto count = [&] {
    std::string j = term::read_file(d.at(".umbrsetup/journal"));
    std::size_t n = 0;
    for (std::size_t at = j.find("\"kind\":\"reset\""); at != std::string::npos; at = j.find("\"kind\":\"reset\"", at + 1)) n++;
    return n;
  };
  term::Session s(term::In(d));
  ASSERT_TRUE(term::MenuUp(s)) << s.screen();
  resets = count();
  s.send("R");
  ASSERT_TRUE(s.wait([&] { return count() == resets + 1; })) << s.screen();
  ASSERT_TRUE(term::MenuUp(s)) << s.screen();
  s.send("Q");
  ASSERT_EQ(s.wait_exit(), 0);
}

}  // namespace

TEST(ResetUndone, EveryFileBackThenRefusedWhereANameIsTaken) {
  term::Dir d;
  term::write_file(d.at("umbr0.dat"), term::DefaultRec());
  term::write_file(d.at("users.dat"), std::string(3000, '\x7f') + "players", 0640);
  term::write_file(d.at("a.nws"), "news", 0600);
  const timespec old[2] = {{978307200, 0}, {978307200, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, d.at("users.dat").c_str(), old, 0), 0);
  auto before = Players(d);
  ASSERT_EQ(before.size(), 2u);

  PressR(d);
  EXPECT_TRUE(Players(d).empty());
  auto listing = ctl::Snapshot(d.path);
  ctl::Result r = Ctl(d.path, {"undo"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Players(d), before);
  listing["users.dat"] = before["users.dat"].bytes;
  listing["a.nws"] = before["a.nws"].bytes;
  EXPECT_EQ(ctl::Snapshot(d.path), listing);

  PressR(d);
  term::write_file(d.at("users.dat"), "a new game");
  listing = ctl::Snapshot(d.path);
  auto kept = Folder(d);
  r = Ctl(d.path, {"undo"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("users.dat: taken now"), std::string::npos) << r.err;
  EXPECT_EQ(ctl::Snapshot(d.path), listing);
  EXPECT_EQ(Folder(d), kept);
}

// umbrctl beside umbrsetup on the same directory: what one writes, the
// other shows; both reset the same files; export and import round trip.
#include <gtest/gtest.h>

#include <cstddef>
#include <fcntl.h>
#include <sys/stat.h>

#include "ctlrun.h"
#include "fixtures.h"

using ctl::Ctl;
using ctl::Snapshot;
using term::Session;

namespace {

const std::string clear = "\x1b[H\x1b[2J";

// umbrsetup on node n in d until its menu is up.
void MenuOn(Session &s) {
  ASSERT_TRUE(term::MenuUp(s)) << s.screen();
  ASSERT_TRUE(s.wait_idle());
}

term::Options On(const term::Dir &d, const std::string &node) {
  term::Options o = term::In(d);
  o.args = {node};
  return o;
}

// The data files and players' files that the reset takes, with a few that
// it leaves, a directory and links among them.
void Players(const term::Dir &d) {
  for (const char *n : {"users.dat", "users.idx", "email.jdt", "email.jhr", "a.nws", ".nws", "x.y.npl", "cities1.dat",
                        "citiesX.dat", "OLD.NWS", "cities.dat", "cities12.dat", "news.txt"})
    term::write_file(d.at(n), std::string(n) + " bytes");
  ASSERT_EQ(mkdir(d.at("old.nws").c_str(), 0755), 0);
  ASSERT_EQ(symlink("news.txt", d.at("link.nws").c_str()), 0);
  ASSERT_EQ(symlink("nothing", d.at("dangling.npl").c_str()), 0);
}

}  // namespace

TEST(CtlWithSetup, NamesThirtyTwoNodesThatTheNodeScreenShows) {
  term::Dir d;
  ctl::Result r = Ctl(d.path, {"set", "1-32", "bbs-name=Night Owl BBS", "sysop-name=Ada"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (int n = 1; n <= 32; n++) EXPECT_TRUE(term::exists(d.at("umbr" + std::to_string(n) + ".dat"))) << n;
  Session s(On(d, "17"));
  MenuOn(s);
  term::Paint(s, "A", term::title);
  EXPECT_EQ(s.row(term::NodeRow('A')), term::Pad("A Sysop Name               Ada"));
  EXPECT_EQ(s.row(term::NodeRow('B')), term::Pad("B BBS Name                 Night Owl BBS"));
  EXPECT_EQ(s.row(term::NodeFooterRow()), term::Pad("Editing node: 17"));
  term::Paint(s, "]", term::title);
  EXPECT_EQ(s.row(term::NodeRow('B')), term::Pad("B BBS Name                 Night Owl BBS"));
  s.send("Q");
  ASSERT_TRUE(term::MenuUp(s));
  s.send("Q");
  EXPECT_EQ(s.wait_exit(), 0);
}

// A directory that umbrsetup made and umbrctl finished, a drop-file
// directory per node, is clean; a node that copy adds puts the lock table
// out of step until lock.
TEST(CtlWithSetup, CheckIsSilentAfterASetUp) {
  term::Dir d;
  ASSERT_EQ(mkdir(d.at("doors").c_str(), 0755), 0);
  for (const char *n : {"doors/0", "doors/1", "doors/2", "doors/3", "doors/4"})
    ASSERT_EQ(mkdir(d.at(n).c_str(), 0755), 0);
  {
    Session s(On(d, "0"));
    MenuOn(s);
    s.send("Q");
    EXPECT_EQ(s.wait_exit(), 0);
  }
  ASSERT_EQ(Ctl(d.path, {"set", "0-3", "door-path=" + d.at("doors/{node}")}).status, 0);
  ASSERT_EQ(Ctl(d.path, {"lock"}).status, 0);
  ctl::Result r = Ctl(d.path, {"check"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out + r.err, "");
  ASSERT_EQ(Ctl(d.path, {"copy", "0", "4", "door-path=" + d.at("doors/{node}")}).status, 0);
  r = Ctl(d.path, {"check"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "lockfile.lck: node 4: not marked, but umbr4.dat is there; umbrctl lock brings the table in step\n");
  // The lock file umbrctl wrote is the one the menu's L writes.
  std::string ours = term::read_file(d.at("lockfile.lck"));
  Session s(On(d, "0"));
  MenuOn(s);
  term::Paint(s, "L", "Done!");
  s.send(" ");
  MenuOn(s);
  s.send("Q");
  EXPECT_EQ(s.wait_exit(), 0);
  ours[4] = 1;
  EXPECT_EQ(term::read_file(d.at("lockfile.lck")), ours);
  EXPECT_EQ(Ctl(d.path, {"check"}).status, 0);
}

TEST(CtlWithSetup, ResetTakesTheFilesTheMenuTakes) {
  term::Dir menu, ctl, kept;
  for (auto *d : {&menu, &ctl, &kept}) Players(*d);
  {
    Session s(On(menu, "0"));
    MenuOn(s);
    std::size_t m = s.mark();
    s.send("R");
    ASSERT_TRUE(s.wait([&] {
      std::string t = s.since(m);
      std::size_t a = t.find(clear);
      return a != std::string::npos && t.find(clear, a + 1) != std::string::npos;
    }));
    MenuOn(s);
    s.send("Q");
    EXPECT_EQ(s.wait_exit(), 0);
  }
  auto before = Snapshot(ctl.path);
  ctl::Result r = Ctl(ctl.path, {"reset"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "umbrctl: reset would delete 10 files; --dry-run lists them, --yes deletes them\n");
  EXPECT_EQ(Snapshot(ctl.path), before);
  r = Ctl(ctl.path, {"reset", "--dry-run"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, 40), "users.dat\nusers.idx\nemail.jdt\nemail.jhr\n");
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 10) << r.out;
  EXPECT_EQ(Snapshot(ctl.path), before);
  // Both leave the same files, byte for byte (umbrsetup also made its own
  // configuration files).
  r = Ctl(ctl.path, {"reset", "--yes"});
  EXPECT_EQ(r.status, 0) << r.err;
  auto left = Snapshot(menu.path);
  for (auto n : {"umbr0.dat", "maint.dat", "setup.dat", "lockfile.lck"}) left.erase(n);
  EXPECT_EQ(Snapshot(ctl.path), left);

  // With a backup every byte is kept, and nothing moves over an old backup.
  auto all = Snapshot(kept.path);
  r = Ctl(kept.path, {"reset", "--yes", "--backup", "old/game"});
  EXPECT_EQ(r.status, 0) << r.err;
  auto moved = Snapshot(kept.at("old/game"));
  EXPECT_EQ(moved.size(), 10u);
  for (auto &[name, bytes] : moved) {
    EXPECT_EQ(all[name], bytes) << name;
    all.erase(name);
  }
  all.erase("old");
  auto rest = Snapshot(kept.path);
  rest.erase("old");
  rest.erase(".umbrsetup");  // the journal, which says where they went
  EXPECT_EQ(rest, all);
  term::write_file(kept.at("users.dat"), "new game");
  term::write_file(kept.at("users.idx"), "new index");
  r = Ctl(kept.path, {"reset", "--yes", "--backup", "old/game"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "umbrctl: old/game/users.dat: already there\numbrctl: old/game/users.idx: already there\n"
                   "umbrctl: nothing moved\n");
  EXPECT_EQ(term::read_file(kept.at("users.dat")), "new game");
}

TEST(CtlRoundTrip, ExportImportExport) {
  term::Dir a, b;
  ASSERT_EQ(Ctl(a.path, {"set", "-2,1-3,9999", "bbs-name=Caf\xc3\xa9 \xe2\x96\x93 \"q\\", "door-type=internal"}).status, 0);
  ASSERT_EQ(Ctl(a.path, {"set", "2", "sysop-name=\xc2\xa0", "delay=300", "reserved=0102", "wfc=no"}).status, 0);
  ASSERT_EQ(Ctl(a.path, {"set", "game", "bp-formula=L:7 x", "hp-recovery=0"}).status, 0);
  // Odd bytes from elsewhere: flag 2, door type 9, text bytes 0, ESC, DEL.
  std::string three = term::read_file(a.at("umbr3.dat"));
  three[offsetof(TCONFIGREC, DAEMON)] = 2;
  three[offsetof(TCONFIGREC, DOORTYPE)] = 9;
  three[70] = 0;
  three[71] = 0x1b;
  three[72] = 0x7f;
  three[offsetof(TCONFIGREC, SYSOPNAME)] = 10;
  term::write_file(a.at("umbr3.dat"), three);
  term::write_file(a.at("maint.dat"), std::string(514, '\x07'));
  ctl::Result first = Ctl(a.path, {"export"});
  ASSERT_EQ(first.status, 0);
  EXPECT_NE(first.out.find("[node.-2]\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("door-type = 9\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("\\u0000\\u001B\\u007F"), std::string::npos) << first.out;

  auto files = Snapshot(a.path);
  ctl::Result r = Ctl(a.path, {"import", "-"}, first.out);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Snapshot(a.path), files);  // its own export changes no byte
  r = Ctl(a.path, {"import", "--dry-run", "-"}, first.out);
  EXPECT_EQ(r.out, "no change\n");

  r = Ctl(b.path, {"import", "--dry-run", "-"}, first.out);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("umbr-2.dat: missing, written with the defaults\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("umbr2.dat: delay: \"0\" -> \"300\"\n"), std::string::npos) << r.out;
  EXPECT_TRUE(Snapshot(b.path).empty());
  r = Ctl(b.path, {"import", "-"}, first.out);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Ctl(b.path, {"export"}).out, first.out);
  EXPECT_EQ(term::read_file(b.at("umbr2.dat")), term::read_file(a.at("umbr2.dat")));
  EXPECT_EQ(term::read_file(b.at("maint.dat")), term::read_file(a.at("maint.dat")));
  EXPECT_EQ(term::read_file(b.at("umbr3.dat")).substr(offsetof(TCONFIGREC, SYSOPNAME), 11), three.substr(offsetof(TCONFIGREC, SYSOPNAME), 11));
}

// A text whose length byte lies past its field is exported as show shows
// it, the whole field. Imported back, that export changes nothing: the
// comparison is of the values shown, so the length byte is not "repaired",
// the file is not written (its time stays), and a dry run says so.
TEST(CtlRoundTrip, DamagedLengthByteComesBackUnwritten) {
  term::Dir d;
  std::string rec = term::DefaultRec();
  rec[offsetof(TCONFIGREC, SYSOPNAME)] = 50;                                    // sysop-name, 36 at most
  rec[offsetof(TCONFIGREC, BBSNAME)] = static_cast<char>(200);                // bbs-name, 40 at most
  rec.replace(64, 36, std::string(36, 's'));
  term::write_file(d.at("umbr1.dat"), rec);
  const timespec old[2] = {{978307200, 0}, {978307200, 0}};  // 2001-01-01
  ASSERT_EQ(utimensat(AT_FDCWD, d.at("umbr1.dat").c_str(), old, 0), 0);
  ctl::Result e = Ctl(d.path, {"export", "1"});
  ASSERT_EQ(e.status, 0);
  ASSERT_NE(e.out.find("sysop-name = \"" + std::string(36, 's') + "\"\n"), std::string::npos) << e.out;
  ctl::Result r = Ctl(d.path, {"import", "--dry-run", "-"}, e.out);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "no change\n");
  r = Ctl(d.path, {"-v", "import", "-"}, e.out);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "umbrctl: 0 files written, 1 left as it was\n");
  EXPECT_EQ(term::read_file(d.at("umbr1.dat")), rec);
  struct stat st {};
  ASSERT_EQ(stat(d.at("umbr1.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, old[1].tv_sec);
  EXPECT_EQ(st.st_mtim.tv_nsec, old[1].tv_nsec);
}

// Fields missing from the text keep their values; the rest is applied.
TEST(CtlRoundTrip, PartialImport) {
  term::Dir d;
  ASSERT_EQ(Ctl(d.path, {"set", "4", "bbs-name=Old", "time-limit=60"}).status, 0);
  ctl::Result r = Ctl(d.path, {"import", "-"}, "[node.4]\nbbs-name = \"New\"\ndoor-type = 4\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Ctl(d.path, {"get", "4", "bbs-name"}).out, "New\n");
  EXPECT_EQ(Ctl(d.path, {"get", "4", "time-limit"}).out, "60\n");
  EXPECT_EQ(Ctl(d.path, {"get", "4", "wfc"}).out, "yes\n");
  EXPECT_FALSE(term::exists(d.at("setup.dat")));
}

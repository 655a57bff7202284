// The journal as the programs write it, read back by log and taken back by
// undo: each write command and an umbrsetup edit in log with who, what and
// from what; a set undone byte for byte and the undo undone; the refusals
// that name the change in the way.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "ctlrun.h"
#include "fixtures.h"
#include "mudvar.h"

using ctl::Ctl;

namespace {

// The data directory's files, the journal's folder left out.
std::map<std::string, std::string> Files(const term::Dir &d) {
  std::map<std::string, std::string> m = ctl::Snapshot(d.path);
  m.erase(".umbrsetup");
  return m;
}

// The newest change's lines, as log --json gives them.
nlohmann::json Newest(const term::Dir &d) {
  ctl::Result r = Ctl(d.path, {"log", "-n", "1", "--json"});
  EXPECT_EQ(r.status, 0) << r.err;
  return nlohmann::json::parse(r.out);
}

std::size_t Count(const std::string &s, const std::string &what) {
  std::size_t n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) n++;
  return n;
}

std::string Me() {
  passwd *pw = getpwuid(getuid());
  return pw ? pw->pw_name : std::to_string(getuid());
}

std::string Named(const std::string &rec, const char *text) {
  std::string r = rec;
  std::size_t at = offsetof(TCONFIGREC, BBSNAME), n = std::string(text).size();
  r[at] = static_cast<char>(n);
  r.replace(at + 1, n, text);
  return r;
}

}  // namespace

TEST(CtlJournaled, LogShowsEachWriteCommand) {
  const std::string rec = term::DefaultRec();
  const struct {
    std::vector<std::string> args;
    std::string input;
    const char *command, *kind, *field, *shown;
  } cases[] = {
      {{"set", "1", "daemon=yes"}, "", "set", "field", "daemon", "  node 1  daemon  no \u2192 yes\n"},
      {{"copy", "2", "1"}, "", "copy", "field", "bbs-name", "  node 1  bbs-name  \"Your BBS\" \u2192 \"Two\"\n"},
      {{"import", "-"}, "[node.1]\nbbs-name = \"Imp\"\n", "import", "field", "bbs-name",
       "  node 1  bbs-name  \"Your BBS\" \u2192 \"Imp\"\n"},
      {{"lock"}, "", "lock", "lock", nullptr, "  lock  rebuilt (was missing); marked 1-2\n"},
  };
  for (const auto &c : cases) {
    term::Dir d;
    term::write_file(d.at("umbr1.dat"), rec);
    term::write_file(d.at("umbr2.dat"), Named(rec, "Two"));
    ctl::Result w = Ctl(d.path, c.args, c.input);
    ASSERT_EQ(w.status, 0) << c.command << ": " << w.err;
    nlohmann::json lines = Newest(d);
    ASSERT_EQ(lines.size(), 1u) << c.command << ": " << lines.dump();
    const auto &l = lines[0];
    EXPECT_EQ(l["program"], "umbrctl") << c.command;
    EXPECT_EQ(l["command"], c.command);
    EXPECT_EQ(l["user"], Me()) << c.command;
    EXPECT_EQ(l.contains("sudo_user"), std::getenv("SUDO_USER") != nullptr) << c.command;
    EXPECT_EQ(l["kind"], c.kind) << c.command;
    EXPECT_EQ(l.value("field", ""), c.field ? c.field : "") << c.command;
    ctl::Result r = Ctl(d.path, {"log", "-n", "1"});
    std::string head = "change " + std::to_string(l["change"].get<long>()) + "  ";
    EXPECT_EQ(r.out.substr(0, head.size()), head) << r.out;
    EXPECT_NE(r.out.find(Me() + "  umbrctl " + c.command + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
  }
}

// A set over two nodes and a missing one, undone: every file byte for byte
// as before, the created one gone; the undo undone: the set back.
TEST(CtlJournaled, SetUndoneAndTheUndoUndone) {
  term::Dir d;
  term::write_file(d.at("umbr1.dat"), term::DefaultRec());
  term::write_file(d.at("umbr2.dat"), Named(term::DefaultRec(), "Two"));
  auto before = Files(d);
  ASSERT_EQ(Ctl(d.path, {"set", "1-3", "door-type=internal", "bbs-name=Same", "daemon=yes"}).status, 0);
  auto after = Files(d);
  ASSERT_EQ(after.size(), 3u);
  ctl::Result r = Ctl(d.path, {"undo"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Files(d), before);
  nlohmann::json undo = Newest(d);
  for (const auto &l : undo) EXPECT_EQ(l["command"], "undo");
  EXPECT_EQ(undo[0]["undoes"], undo[0]["change"].get<long>() - 1);
  r = Ctl(d.path, {"undo"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Files(d), after);
}

// An undo stands in the way of nothing it does not touch: refused only
// where a later change touched a field, and then naming that change; a
// created file refused once another program wrote to it.
TEST(CtlJournaled, UndoRefusedNamesTheChangeInTheWay) {
  term::Dir d;
  term::write_file(d.at("umbr1.dat"), term::DefaultRec());
  auto start = Files(d);
  ASSERT_EQ(Ctl(d.path, {"set", "1", "daemon=yes"}).status, 0);
  long first = Newest(d)[0]["change"];
  ASSERT_EQ(Ctl(d.path, {"set", "1", "daemon=no", "delay=5"}).status, 0);
  long second = Newest(d)[0]["change"];
  auto files = Files(d);
  ctl::Result r = Ctl(d.path, {"undo", std::to_string(first)});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("umbr1.dat: daemon: changed since by change " + std::to_string(second)), std::string::npos) << r.err;
  EXPECT_EQ(Files(d), files);
  // Both at once, the newer first: one change that undoes the two.
  r = Ctl(d.path, {"undo", std::to_string(first), std::to_string(second)});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Files(d), start);
  r = Ctl(d.path, {"log", "-n", "3"});
  std::string both = std::to_string(second + 1);
  EXPECT_NE(r.out.find("umbrctl undo  (undoes " + std::to_string(second) + ")  (undoes " + std::to_string(first) + ")\n"),
            std::string::npos) << r.out;
  EXPECT_EQ(Count(r.out, "(undone by " + both + ")"), 2u) << r.out;

  ASSERT_EQ(Ctl(d.path, {"set", "7", "daemon=yes"}).status, 0);  // umbr7.dat created
  std::string made = term::read_file(d.at("umbr7.dat"));
  std::string outside = made;
  outside[offsetof(TCONFIGREC, DELAY)] = 9;
  term::write_file(d.at("umbr7.dat"), outside);
  r = Ctl(d.path, {"undo"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("umbr7.dat: changed since by something other than umbrsetup and umbrctl"), std::string::npos)
      << r.err;
  EXPECT_EQ(term::read_file(d.at("umbr7.dat")), outside);
  term::write_file(d.at("umbr7.dat"), made);
  ASSERT_EQ(Ctl(d.path, {"undo"}).status, 0);
  EXPECT_EQ(Files(d).count("umbr7.dat"), 0u);
}

// An undo whose write fails part-way (here a file size limit, as a full
// disk would) puts back what the file held: the rebuilt lock table is left
// as the rebuild made it, not half old.
TEST(CtlJournaled, FailedUndoWriteLeavesTheFileAsItWas) {
  term::Dir d;
  term::write_file(d.at("umbr1.dat"), term::DefaultRec());
  term::write_file(d.at("lockfile.lck"), std::string(256, '\x01'));
  ASSERT_EQ(Ctl(d.path, {"lock"}).status, 0);
  auto rebuilt = Files(d);
  ctl::Result r = Ctl(d.path, {"undo"}, "", 100);
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("lockfile.lck: write: error 27 (File too large)\n"), std::string::npos) << r.err;
  EXPECT_EQ(Files(d), rebuilt);
}

// A toggle on umbrsetup's node screen is in log with its program, screen,
// user, field and values.
TEST(CtlJournaled, LogShowsAnUmbrsetupEdit) {
  term::Dir d;
  term::write_file(d.at("umbr0.dat"), term::DefaultRec());
  {
    term::Session s(term::In(d));
    ASSERT_TRUE(term::MenuUp(s)) << s.screen();
    s.send("A");
    ASSERT_TRUE(s.wait_text(term::NodeTitleRow(), term::title)) << s.screen();
    ASSERT_TRUE(s.wait_idle());
    term::Paint(s, "J", term::title);  // saved before the repaint
  }
  nlohmann::json lines = Newest(d);
  ASSERT_EQ(lines.size(), 1u) << lines.dump();
  EXPECT_EQ(lines[0]["program"], "umbrsetup");
  EXPECT_EQ(lines[0]["user"], Me());
  EXPECT_EQ(lines[0]["field"], "daemon");
  ctl::Result r = Ctl(d.path, {"log", "-n", "1"});
  EXPECT_NE(r.out.find("  umbrsetup "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  node 0  daemon  no \u2192 yes\n"), std::string::npos) << r.out;
}

// umbrsetup's first start in an empty directory: every file it makes is a
// change in the journal, the lock table too, and undoing them all leaves
// the directory empty again.
TEST(CtlJournaled, FirstStartRecordsEveryFileItMakes) {
  term::Dir d;
  {
    term::Session s(term::In(d));
    ASSERT_TRUE(term::MenuUp(s)) << s.screen();
  }
  ctl::Result r = Ctl(d.path, {"log", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::set<std::string> logged;
  std::vector<std::string> undo = {"undo"};
  for (const auto &line : nlohmann::json::parse(r.out)) {
    logged.insert(line["file"].get<std::string>());
    undo.push_back(std::to_string(line["change"].get<long>()));
  }
  std::set<std::string> made;
  for (const auto &[name, bytes] : Files(d)) made.insert(name);
  EXPECT_EQ(logged, made);
  EXPECT_EQ(logged.count("lockfile.lck"), 1u);
  r = Ctl(d.path, undo);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Files(d).empty());
}

// An append cut short (a program killed mid-write): the next change goes
// on a line of its own, and log skips the torn one, saying so once.
TEST(CtlJournaled, TornAppendSkippedAndTheNextOnItsOwnLine) {
  term::Dir d;
  term::write_file(d.at("umbr1.dat"), term::DefaultRec());
  ASSERT_EQ(Ctl(d.path, {"set", "1", "daemon=yes"}).status, 0);
  std::string journal = term::read_file(d.at(".umbrsetup/journal"));
  term::write_file(d.at(".umbrsetup/journal"), journal + journal.substr(0, journal.size() / 2));
  ctl::Result r = Ctl(d.path, {"log", "--json"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Count(r.err, "torn"), 1u) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out).size(), 1u);
  ASSERT_EQ(Ctl(d.path, {"set", "1", "daemon=no"}).status, 0);
  r = Ctl(d.path, {"log", "--json"});
  EXPECT_EQ(Count(r.err, "torn"), 1u) << r.err;
  auto lines = nlohmann::json::parse(r.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["field"], "daemon");
  EXPECT_EQ(lines[0]["new"], "00");
  ASSERT_EQ(Ctl(d.path, {"undo"}).status, 0);  // the torn line is no change of its own
  EXPECT_EQ(term::Byte(term::read_file(d.at("umbr1.dat")), offsetof(TCONFIGREC, DAEMON)), 1u);
}

// A node screen open while umbrctl sets a field and undoes it: it shows the
// new value, then the old one again, and the file is as it was.
TEST(CtlJournaled, OpenScreenShowsTheUndo) {
  term::Dir d;
  term::write_file(d.at("umbr0.dat"), term::DefaultRec());
  term::Session s(term::In(d));
  ASSERT_TRUE(term::MenuUp(s)) << s.screen();
  s.send("A");
  ASSERT_TRUE(s.wait_text(term::NodeTitleRow(), term::title)) << s.screen();
  int row = term::NodeRow('J');
  auto shows = [&](const char *v) { return s.wait([&] { return s.text(28, row, 6) == v; }); };
  ASSERT_TRUE(shows("Nope! ")) << s.screen();
  ASSERT_TRUE(s.wait_idle());
  auto start = Files(d);  // as the program's start made them
  ASSERT_EQ(Ctl(d.path, {"set", "0", "daemon=yes"}).status, 0);
  ASSERT_TRUE(shows("Yup!  ")) << s.screen();
  ASSERT_EQ(Ctl(d.path, {"undo"}).status, 0);
  ASSERT_TRUE(shows("Nope! ")) << s.screen();
  EXPECT_EQ(Files(d), start);
}


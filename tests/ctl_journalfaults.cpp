// A journal that cannot be written: umbrctl refuses before its first write
// unless told --no-journal, umbrsetup edits all the same, and check says
// so; a journal that only a write finds full: the records are written and
// umbrctl names the changes that went unrecorded.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ctlrun.h"
#include "fixtures.h"
#include "mudvar.h"

using ctl::Ctl;

namespace {

const std::size_t daemon_at = offsetof(TCONFIGREC, DAEMON);

// The directory and its journal's folder, followed where it is a link.
std::map<std::string, std::string> Everything(const term::Dir &d) {
  std::map<std::string, std::string> m = ctl::Snapshot(d.path);
  for (const auto &[name, bytes] : ctl::Snapshot(d.at(".umbrsetup"))) m[".umbrsetup/" + name] = bytes;
  return m;
}

unsigned Daemon(const term::Dir &d) { return term::Byte(term::read_file(d.at("umbr0.dat")), daemon_at); }

}  // namespace

// Each way the journal's folder or file cannot be trusted or written. As
// root, umbrctl and umbrsetup run as nobody, who owns the directory, so
// that rights count.
TEST(JournalUnwritable, RefusedUnlessNoJournalEditedAndChecked) {
  const struct {
    const char *what;
    std::function<void(const term::Dir &)> make;  // after the files are given to nobody
    const char *refused;                            // umbrctl's message, after "umbrctl: "
    const char *checked;                            // check's line, up to the error
    bool appended;  // whether umbrsetup appends all the same: its folder refuses new files, not the append
  } cases[] = {
      {"read-only folder",
       [](const term::Dir &d) { ASSERT_EQ(chmod(d.at(".umbrsetup").c_str(), 0555), 0); },
       ".umbrsetup: the journal's folder cannot be written: error 13 (Permission denied)",
       ".umbrsetup: journal: cannot be written: error 13 (Permission denied)", true},
      {"a link in its place",
       [](const term::Dir &d) {
         ASSERT_EQ(rename(d.at(".umbrsetup").c_str(), d.at("elsewhere").c_str()), 0);
         ASSERT_EQ(symlink("elsewhere", d.at(".umbrsetup").c_str()), 0);
       },
       ".umbrsetup: the journal's folder is not a directory (a symbolic link or another file): error 20",
       ".umbrsetup: journal: is not a directory (a symbolic link or another file): error 20", false},
      {"writable by others",
       [](const term::Dir &d) { ASSERT_EQ(chmod(d.at(".umbrsetup").c_str(), 0777), 0); },
       ".umbrsetup: the journal's folder is writable by others: error 1",
       ".umbrsetup: journal: is writable by others: error 1", false},
      {"the journal a link",
       [](const term::Dir &d) {
         ASSERT_EQ(rename(d.at(".umbrsetup/journal").c_str(), d.at("elsewhere").c_str()), 0);
         ASSERT_EQ(symlink("../elsewhere", d.at(".umbrsetup/journal").c_str()), 0);
       },
       ".umbrsetup: the journal's folder journal is a symbolic link: error 40",
       ".umbrsetup/journal: journal: is a symbolic link: error 40", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    term::Dir d;
    term::write_file(d.at("umbr0.dat"), term::DefaultRec());
    {  // start-up makes the other files, and a first change the journal
      term::Session s(term::In(d));
      ASSERT_TRUE(term::MenuUp(s)) << s.screen();
      s.send("Q");
      ASSERT_EQ(s.wait_exit(), 0);
    }
    ASSERT_EQ(Ctl(d.path, {"set", "0", "delay=7"}).status, 0);
    term::give_to_nobody(d.path);
    std::string sound = Ctl(d.path, {"check"}, "", -1, true).out;
    auto sound_json = nlohmann::json::parse(Ctl(d.path, {"check", "--json"}, "", -1, true).out);
    c.make(d);
    auto before = Everything(d);

    ctl::Result r = Ctl(d.path, {"set", "0", "daemon=yes"}, "", -1, true);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err.rfind(std::string("umbrctl: ") + c.refused, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("; nothing written"), std::string::npos) << r.err;
    EXPECT_EQ(Everything(d), before);

    r = Ctl(d.path, {"--no-journal", "set", "0", "daemon=yes"}, "", -1, true);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Daemon(d), 1u);

    {  // a toggle on the node screen writes the record, and the journal only where it can
      term::Session s(term::In(d, true));
      ASSERT_TRUE(term::MenuUp(s)) << s.screen();
      s.send("A");
      ASSERT_TRUE(s.wait_text(term::NodeTitleRow(), term::title)) << s.screen();
      ASSERT_TRUE(s.wait_idle());
      term::Paint(s, "J", term::title);
      EXPECT_EQ(Daemon(d), 0u);
    }
    auto after = Everything(d);
    after.erase(".umbrsetup/counter");
    before.erase(".umbrsetup/counter");
    before["umbr0.dat"] = term::read_file(d.at("umbr0.dat"));
    if (c.appended) {
      std::string &journal = before[".umbrsetup/journal"];
      EXPECT_EQ(after[".umbrsetup/journal"].substr(0, journal.size()), journal);
      EXPECT_NE(after[".umbrsetup/journal"].find("\"user\":\"nobody\""), std::string::npos);
      journal = after[".umbrsetup/journal"];
    }
    EXPECT_EQ(after, before);

    // check: the lines it gave before, and the journal's after them.
    r = Ctl(d.path, {"check"}, "", -1, true);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out.substr(0, sound.size()), sound);
    std::string line = r.out.substr(std::min(sound.size(), r.out.size()));
    EXPECT_EQ(line.rfind(c.checked, 0), 0u) << line;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    EXPECT_NE(line.find("; umbrsetup's changes go unrecorded, and umbrctl writes only with --no-journal\n"),
              std::string::npos) << line;
    r = Ctl(d.path, {"check", "--json"}, "", -1, true);
    EXPECT_EQ(r.status, 1) << r.err;
    auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j.size(), sound_json.size() + 1) << r.out;
    EXPECT_EQ(j.back()["code"], "journal-unwritable");
    EXPECT_EQ(j.back()["field"], "journal");
    j.erase(j.size() - 1);
    EXPECT_EQ(j, sound_json);
  }
}

// Where the journal's folder would be made, in a directory that this user
// cannot write, check says so, after the lines it gave before.
TEST(JournalUnwritable, CheckedWhereTheFolderCannotBeMade) {
  term::Dir d;
  term::write_file(d.at("umbr0.dat"), term::DefaultRec());
  {
    term::Session s(term::In(d));
    ASSERT_TRUE(term::MenuUp(s)) << s.screen();
    s.send("Q");
    ASSERT_EQ(s.wait_exit(), 0);
  }
  term::remove_tree(d.at(".umbrsetup"));
  term::give_to_nobody(d.path);
  ctl::Result sound = Ctl(d.path, {"check"}, "", -1, true);
  ASSERT_EQ(chmod(d.path.c_str(), 0555), 0);
  ctl::Result r = Ctl(d.path, {"check"}, "", -1, true);
  chmod(d.path.c_str(), 0755);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, sound.out +
                       ".umbrsetup: journal: cannot be made here: error 13 (Permission denied); umbrsetup's changes go "
                       "unrecorded, and umbrctl writes only with --no-journal\n");
}

// A full disk: the data directory on a small tmpfs, filled up, where the
// records are written in place but the journal cannot take a byte. The
// set is written, exits 3, and names the files and, where the counter
// could still be written in place, the change that went unrecorded.
TEST(JournalFull, RecordsWrittenAndTheUnrecordedNamed) {
  const struct {
    const char *counter;  // nullptr: none, and no room to write one
    const char *told;
  } cases[] = {
      {"41\n", "went unrecorded (change 42)\n"},
      {nullptr, "went unrecorded\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.told);
    term::Dir src, d;
    term::write_file(src.at("umbr1.dat"), term::DefaultRec());
    term::write_file(src.at("umbr2.dat"), term::DefaultRec());
    ASSERT_EQ(mkdir(src.at(".umbrsetup").c_str(), 0775), 0);
    if (c.counter) term::write_file(src.at(".umbrsetup/counter"), c.counter);
    term::write_file(src.at(".umbrsetup/journal"), "");
    // The files copied in, then the rest of the room taken by a filler.
    std::string fill = "cp -a \"$0/.\" . && { dd if=/dev/zero of=filler bs=1024 2>/dev/null; true; } && exec \"$@\"";
    ctl::Namespace n = ctl::InTmpfs(d.path, d.path, "size=256k,mode=0755", {"sh", "-c", fill, src.path},
                                    {"set", "1-2", "daemon=yes", "delay=9"});
    if (n.status < 0) GTEST_SKIP() << "no tmpfs could be mounted here";
    EXPECT_EQ(n.status, 3) << n.err;
    EXPECT_EQ(n.err.rfind("umbrctl: .umbrsetup/", 0), 0u) << n.err;
    EXPECT_NE(n.err.find("error 28 (No space left on device); the changes to "), std::string::npos) << n.err;
    EXPECT_NE(n.err.find("umbr1.dat"), std::string::npos) << n.err;
    EXPECT_NE(n.err.find("umbr2.dat"), std::string::npos) << n.err;
    EXPECT_EQ(n.err.size() - n.err.rfind(c.told), std::strlen(c.told)) << n.err;
    for (const char *f : {"umbr1.dat", "umbr2.dat"}) {
      std::string rec = term::read_file(n.seen + "/" + f);
      EXPECT_EQ(term::Byte(rec, daemon_at), 1u) << f;
      EXPECT_EQ(term::Word(rec, offsetof(TCONFIGREC, DELAY)), 9u) << f;
    }
    EXPECT_EQ(term::read_file(n.seen + "/.umbrsetup/journal"), "");
  }
}

// Lines that a damaged journal, or someone else who may write it, could
// hold: undo takes back only what the programs write, in the data
// directory and the reset folders, and refuses the rest with nothing
// moved, made or removed anywhere; log and undo read every value's type.
TEST(JournalCrafted, LinesNamingOtherPlacesAreRefused) {
  term::Dir out;
  const std::string o = out.path;
  const struct {
    const char *what;
    std::string line;  // after {"change":900,... and before }
  } cases[] = {
      {"a made file outside", R"("kind":"whole","file":")" + o + R"(/planted","old_size":2,"old":"6869","new":"","removed":true)"},
      {"a lock table outside", R"("kind":"lock","file":")" + o + R"(/planted","old_size":2,"old":"6869","new":"","removed":true)"},
      {"a reset's name outside", R"("kind":"reset","folder":".umbrsetup/reset-900","files":[{"name":")" + o +
                                    R"(/planted","to":".umbrsetup/reset-900/planted"}])"},
      {"a reset kept outside", R"("kind":"reset","folder":")" + o + R"(","files":[{"name":"stolen","to":")" + o +
                                  R"(/secret"}])"},
      {"a flag of another type", R"("kind":"whole","file":"umbr1.dat","old_size":-1,"old":"","new":"00","removed":1)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    term::Dir d;
    term::write_file(d.at("umbr1.dat"), term::DefaultRec());
    ASSERT_EQ(Ctl(d.path, {"set", "1", "daemon=yes"}).status, 0);
    ASSERT_EQ(mkdir(d.at(".umbrsetup/reset-900").c_str(), 0770), 0);
    term::write_file(d.at(".umbrsetup/reset-900/planted"), "kept");
    term::write_file(out.at("secret"), "mine");
    std::string journal = term::read_file(d.at(".umbrsetup/journal"));
    term::write_file(d.at(".umbrsetup/journal"),
                     journal + R"({"change":900,"time":"2026-12-18T08:30:00.000Z","program":"umbrctl","command":"set",)" +
                         R"("user":"root",)" + c.line + "}\n");
    auto here = Everything(d), there = ctl::Snapshot(o);
    ctl::Result r = Ctl(d.path, {"undo", "900"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(Everything(d), here);
    EXPECT_EQ(ctl::Snapshot(o), there);
    EXPECT_EQ(Ctl(d.path, {"log"}).status, 0);
  }
}

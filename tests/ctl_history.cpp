// log and undo over journals written here line by line, as both programs
// write them: what log shows, how the reader takes a long, rotated or torn
// journal, and what undo puts back or refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

#include "ctlrun.h"
#include "fixtures.h"
#include "history.h"
#include "mudvar.h"

using ctl::Ctl;

namespace {

using line = nlohmann::ordered_json;

// Turns bytes into the lowercase hex the journal holds, high half first: the six bytes "\x05/srv/"
// become "052f7372762f".
std::string Hex(std::string_view b) {
  static const char h[] = "0123456789abcdef";
  std::string s;
  for (char ch : b) {
    // A plain char may be signed, and then a byte such as 0xff would be negative and index before
    // the start of the table.
    auto c = static_cast<unsigned char>(ch);
    s += h[c >> 4];
    s += h[c & 15];
  }
  return s;
}

// A line's common head, the keys in the journal's order.
line Head(long change, const char *kind, const char *program = "umbrctl", const char *command = "set") {
  // The line is an ordered_json, so keys stay in the order they are added. The kind goes in last
  // here, and the callers add their own keys after it; Undoes relies on that key being there.
  line l = {{"change", change}, {"time", "2026-12-18T08:30:00.123Z"}, {"program", program}, {"command", command},
            {"user", "alice"}};
  l["kind"] = kind;
  return l;
}

// A field's line: its whole span before and after, read from two records.
line Field(long change, const std::string &file, const char *name, std::size_t at, std::size_t span,
           const std::string &old, const std::string &now) {
  // Both strings are whole records and are cut at the same offset, so at + span must lie within
  // them. For the daemon field the span is one byte, and old and new are two hex digits each.
  line l = Head(change, "field");
  l["file"] = file;
  l["field"] = name;
  l["at"] = at;
  l["old"] = Hex(old.substr(at, span));
  l["new"] = Hex(now.substr(at, span));
  return l;
}

// A line for a file replaced as a whole. The size is given apart from the bytes because an empty
// old text alone cannot tell an empty file from none: -1 means there was no file, and undoing such
// a change removes it.
line Whole(long change, const char *kind, const std::string &file, long old_size, const std::string &old,
           const std::string &now) {
  line l = Head(change, kind);
  l["file"] = file;
  l["old_size"] = old_size;
  l["old"] = Hex(old);
  l["new"] = Hex(now);
  return l;
}

// Copies a line with "undoes" put just before "kind". Assigning the key to the finished line would
// append it at the end, out of the journal's order. A line without a kind would come back without
// the mark.
line Undoes(line l, long k) {
  line u;
  for (auto it = l.begin(); it != l.end(); ++it) {
    if (it.key() == "kind") u["undoes"] = k;
    u[it.key()] = *it;
  }
  return u;
}

// The journal as the lines given, each on its line; tail after the last.
void WriteJournal(const term::Dir &d, const std::vector<line> &lines, const std::string &tail = "",
                  const char *name = ".umbrsetup/journal") {
  // The result is not looked at: a test that writes journal.1 and then journal comes here twice,
  // and the second time the folder is already there.
  mkdir(d.at(".umbrsetup").c_str(), 0775);
  std::string text;
  // dump without an indent gives a single line, and a line break inside a string is escaped, so
  // each newline written here ends exactly one journal line.
  for (const line &l : lines) text += l.dump() + "\n";
  term::write_file(d.at(name), text + tail);
}

// The record is taken by value, so the caller keeps the unchanged one as the other side of a Field
// line. The offset must lie within the record.
std::string WithByte(std::string rec, std::size_t at, char b) {
  rec[at] = b;
  return rec;
}

std::size_t Count(const std::string &s, const std::string &what) {
  std::size_t n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) n++;
  return n;
}

// Taken from the record's own layout, so the journal lines and the files written beside them agree
// on where a field lies. The path's span includes its leading length byte: "\x05/srv/" is the
// length 5 and five characters.
const std::size_t daemon_at = offsetof(TCONFIGREC, DAEMON), path_at = offsetof(TCONFIGREC, PATH),
                  path_span = sizeof(TCONFIGREC::PATH);

}  // namespace

// line_change takes the number from the head of a raw line. It has to be the first key, have at
// least one digit and end cleanly: 12 followed by a comma counts, 12a does not. Failure is -1,
// since 0 is a number it can return.
TEST(HistoryParts, LineChangeAndNames) {
  const struct {
    const char *text;
    long change;
  } lines[] = {{R"({"change":12,"time":"x"})", 12}, {R"({"change":0})", 0}, {R"({"change":,"x":1})", -1},
               {R"({"time":"x","change":3})", -1}, {R"({"change":12a})", -1}, {"", -1}};
  for (const auto &c : lines) EXPECT_EQ(line_change(c.text), c.change) << c.text;
  std::string out;
  // Names are kept in JSON with each byte as the code point of the same value, so U+00E9 comes
  // back as the single byte e9, not as its two UTF-8 bytes. A code point above U+00FF has no such
  // byte and fails.
  EXPECT_TRUE(name_bytes("umbr\u00e9\u0001\u00ff.dat", out));
  EXPECT_EQ(out, std::string("umbr\xe9\x01\xff.dat"));
  EXPECT_FALSE(name_bytes("\u0100", out));  // past one byte
  EXPECT_FALSE(name_bytes("\xc3", out));    // cut short
}

TEST(HistoryParts, Rfc3339) {
  // Expected times are milliseconds since 1970 in UTC. One day and one second is 86,400 + 1
  // seconds, so 86401000. An offset is subtracted: 01:00 at +01:00 is 0, and 00:00 at -00:30 is
  // half an hour later, 1800000. A date alone is its midnight, and seconds may be left out.
  const struct {
    const char *text;
    bool ok;
    long long ms;
  } times[] = {
      {"1970-01-01", true, 0},
      {"1970-01-02T00:00:01Z", true, 86401000},
      {"1970-01-01T00:00:00.25Z", true, 250},
      {"1970-01-01T01:00:00+01:00", true, 0},
      {"1970-01-01T00:00:00-00:30", true, 1800000},
      {"1970-01-01 00:01", true, 60000},
      {"2026-02-30", false, 0},
      {"2026-13-01", false, 0},
      {"2026-12-18T25:00Z", false, 0},
      {"2026-12-18T08:30:00.Z", false, 0},
      {"yesterday", false, 0},
      {"2026-12-18T08:30:00Zx", false, 0},
  };
  for (const auto &t : times) {
    // Starts at -1 so that a success that leaves the result unset shows up even where 0 is
    // expected. For a text that is refused the value is not compared.
    long long ms = -1;
    EXPECT_EQ(rfc3339_ms(t.text, ms), t.ok) << t.text;
    EXPECT_EQ(t.ok ? ms : 0, t.ms) << t.text;
  }
}

TEST(HistoryParts, UndoneByAnUndoThatStands) {
  // 5 undone by 6, 6 undone by 7: 5 stands again; 8 undoes 3 and stands.
  history h;
  // Adds a change of one line; 0 for undoes makes it a plain change that takes nothing back.
  auto add = [&](long c, long undoes) {
    line l = Head(c, "field");
    if (undoes) l = Undoes(l, undoes);
    h.changes[c] = {c, {l}};
  };
  add(3, 0), add(5, 0), add(6, 5), add(7, 6), add(8, 3);
  std::map<long, long> by = undone_by(h);
  // Indexing the map gives 0 for a change with no entry, so 0 here means that the change stands. 7
  // stands and voids 6, and with 6 void nothing undoes 5.
  EXPECT_EQ(by[5], 0);
  EXPECT_EQ(by[6], 7);
  EXPECT_EQ(by[3], 8);
  EXPECT_EQ(by[7], 0);
}

namespace {

// A directory with nodes 1 and 2 and a journal of four changes: a field
// by umbrsetup under sudo, a lock rebuild, a node file created, a reset.
struct Logged {
  term::Dir d;
  std::string one = term::DefaultRec(), two = term::DefaultRec();
  Logged() {
    std::string was = one;
    // Replaces only the length byte and five characters. The rest of the old path stays behind
    // them in the span, so the expected "/srv/" also shows that the text is cut at its length.
    one.replace(path_at, 6, "\x05/srv/");
    term::write_file(d.at("umbr1.dat"), one);
    term::write_file(d.at("umbr2.dat"), two);
    line a = Field(1, "umbr1.dat", "door-path", path_at, path_span, was, one);
    a["program"] = "umbrsetup", a["command"] = "node", a["time"] = "2026-12-17T10:00:00.000Z";
    line withsudo;
    // Copied key by key to get sudo_user directly behind user; adding it to the finished line
    // would put it last.
    for (auto it = a.begin(); it != a.end(); ++it) {
      withsudo[it.key()] = *it;
      if (it.key() == "user") withsudo["sudo_user"] = "b\u00c3\u00a9b\u001b";  // UTF-8 bytes, each as its code point
    }
    std::string old_lock(256, '\0'), new_lock(256, '\0');
    // The index into the table is the node number: byte 3 goes from 1 to 0 and byte 1 from 0 to 1,
    // which log tells as "marked 1; unmarked 3".
    old_lock[3] = 1, new_lock[1] = 1;
    line reset = Head(4, "reset", "umbrctl", "reset");
    reset["folder"] = ".umbrsetup/reset-4";
    // The two outcomes a reset records for a file: moved, with the place it went to, or deleted,
    // with nothing kept to bring back.
    reset["files"] = {{{"name", "users.dat"}, {"to", ".umbrsetup/reset-4/users.dat"}}, {{"name", "news1.dat"}, {"deleted", true}}};
    WriteJournal(d, {withsudo, Whole(2, "lock", "lockfile.lck", 256, old_lock, new_lock),
                     Whole(3, "whole", "umbr2.dat", -1, "", two), reset});
  }
};

}  // namespace

TEST(CtlLog, ShowsEachKindOfChange) {
  Logged l;
  ctl::Result r = Ctl(l.d.path, {"log"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Parts of the output, each looked for on its own. The sudo user's bytes c3 a9 are read back as
  // one é, and the escape byte 1b is printed as the four characters \x1B instead of being sent
  // raw.
  const char *want[] = {
      ("change 1  2026-12-17T10:00:00.000Z  alice (sudo \"b\u00e9b\\x1B\")  umbrsetup node\n"
       "  node 1  door-path  \"/home/bbs/doors/\" \u2192 \"/srv/\"\n"),
      "change 2  2026-12-18T08:30:00.123Z  alice  umbrctl set\n  lock  rebuilt; marked 1; unmarked 3\n",
      "change 3  2026-12-18T08:30:00.123Z  alice  umbrctl set\n  node 2  created\n",
      "  reset  users.dat \u2192 .umbrsetup/reset-4/users.dat\n  reset  news1.dat deleted\n",
  };
  for (const char *w : want) EXPECT_NE(r.out.find(w), std::string::npos) << w << "\nin:\n" << r.out;
  EXPECT_LT(r.out.find("change 4"), r.out.find("change 3"));  // newest first
}

TEST(CtlLog, PicksByTargetFieldTimeAndCount) {
  Logged l;
  // Change 1 is node 1's field and change 3 node 2's file, so "1-2" and "all" give both but leave
  // out the lock and the reset, which have targets of their own. Change 1 was made at 10:00:00.000
  // on the 17th; a start one millisecond later already drops it.
  const struct {
    std::vector<std::string> args;
    std::vector<long> changes;
  } cases[] = {
      {{"log", "--json"}, {4, 3, 2, 1}},
      {{"log", "--json", "-n", "2"}, {4, 3}},
      {{"log", "--json", "1"}, {1}},
      {{"log", "--json", "1-2"}, {3, 1}},
      {{"log", "--json", "all"}, {3, 1}},
      {{"log", "--json", "lock"}, {2}},
      {{"log", "--json", "reset"}, {4}},
      {{"log", "--json", "game"}, {}},
      {{"log", "--json", "--field", "door-path"}, {1}},
      {{"log", "--json", "--since", "2026-12-18"}, {4, 3, 2}},
      {{"log", "--json", "--since", "2026-12-17T10:00:00.001Z"}, {4, 3, 2}},
  };
  for (const auto &c : cases) {
    ctl::Result r = Ctl(l.d.path, c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<long> got;
    for (const auto &e : nlohmann::json::parse(r.out)) got.push_back(e["change"].get<long>());
    EXPECT_EQ(got, c.changes) << c.args.back();
  }
  // A time that cannot be read, a target without a number and a negative count are errors in the
  // command itself, status 2, unlike a target with no changes, which is an empty list and status
  // 0.
  for (auto args : {std::vector<std::string>{"log", "--since", "soon"}, {"log", "node"}, {"log", "-n", "-1"}})
    EXPECT_EQ(Ctl(l.d.path, args).status, 2) << args.back();
}

TEST(CtlLog, UndoMarksBothWays) {
  term::Dir d;
  std::string rec = term::DefaultRec(), on = WithByte(rec, daemon_at, 1);
  line set = Field(5, "umbr1.dat", "daemon", daemon_at, 1, rec, on);
  // Change 6 is change 5 with its two records swapped, the form an undo has in the journal. No
  // node file is written here: log works from the journal alone.
  WriteJournal(d, {set, Undoes(Field(6, "umbr1.dat", "daemon", daemon_at, 1, on, rec), 5)});
  ctl::Result r = Ctl(d.path, {"log"});
  EXPECT_NE(r.out.find("umbrctl set  (undoes 5)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("umbrctl set  (undone by 6)\n  node 1  daemon  no \u2192 yes\n"), std::string::npos) << r.out;
}

TEST(CtlLog, TornLinesSkippedWithOneWarning) {
  term::Dir d;
  std::string rec = term::DefaultRec(), on = WithByte(rec, daemon_at, 1);
  // Forty characters end inside the time. The piece still starts with a whole change number but is
  // not valid JSON, so the number alone must not make it count as a line.
  std::string torn = Field(3, "umbr1.dat", "daemon", daemon_at, 1, on, rec).dump().substr(0, 40);
  // A line torn by a program killed mid-append, the next append on a new
  // line after it, and the last line torn again.
  std::vector<line> lines = {Field(1, "umbr1.dat", "daemon", daemon_at, 1, rec, on)};
  // Put together by hand because WriteJournal can leave a torn piece only at the end, and one is
  // needed in the middle too.
  std::string text = lines[0].dump() + "\n" + torn + "\n" + Field(2, "umbr1.dat", "daemon", daemon_at, 1, on, rec).dump() +
                     "\n" + torn;
  mkdir(d.at(".umbrsetup").c_str(), 0775);
  term::write_file(d.at(".umbrsetup/journal"), text);
  ctl::Result r = Ctl(d.path, {"log", "--json"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(Count(r.err, "torn"), 1u) << r.err;
  EXPECT_EQ(Count(r.err, "\n"), 1u) << r.err;
  auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0]["change"], 2);
  EXPECT_EQ(j[1]["change"], 1);
}

TEST(CtlLog, LongRotatedJournalReadBackWhole) {
  // Lines across many blocks of the reader, and across journal.1; one
  // change's lines among another's, as two programs write them at once.
  term::Dir d;
  std::string rec = term::DefaultRec(), on = WithByte(rec, daemon_at, 1);
  std::vector<line> older, newer;
  for (long c = 1; c <= 1500; c++) {
    line l = Field(c, "umbr" + std::to_string(c) + ".dat", "door-path", path_at, path_span, rec, on);
    l["user"] = std::string(static_cast<std::size_t>(c % 97), 'u');  // lines of many lengths
    (c <= 700 ? older : newer).push_back(l);
    // Every tenth change is followed by a second line for the one before it: after 10 comes
    // another line of 9. The lines of change 9 are thus not next to each other, and the reader has
    // to gather them by number.
    if (c % 10 == 0) (c <= 700 ? older : newer).push_back(Field(c - 1, "umbr0.dat", "daemon", daemon_at, 1, rec, on));
  }
  WriteJournal(d, older, "", ".umbrsetup/journal.1");
  WriteJournal(d, newer);
  ctl::Result r = Ctl(d.path, {"log", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  // 1,500 changes with a line each, and 150 second lines.
  ASSERT_EQ(j.size(), 1650u);
  // Newest first, every line once: changes 9, 19, ... have two.
  std::map<long, int> lines;
  for (std::size_t i = 0; i < j.size(); i++) {
    long c = j[i]["change"].get<long>();
    lines[c]++;
    // The first entry is compared with itself. Equal neighbours are allowed because a change may
    // have two lines.
    EXPECT_LE(c, i ? j[i - 1]["change"].get<long>() : c) << i;
  }
  ASSERT_EQ(lines.size(), 1500u);
  for (const auto &[c, n] : lines) EXPECT_EQ(n, c % 10 == 9 ? 2 : 1) << c;
  r = Ctl(d.path, {"log", "--json", "-n", "3"});
  std::vector<long> got;
  for (const auto &e : nlohmann::json::parse(r.out)) got.push_back(e["change"].get<long>());
  // The count is of changes, not lines: three changes give four lines, as 1499 has its second one
  // written after 1500.
  EXPECT_EQ(got, (std::vector<long>{1500, 1499, 1499, 1498}));
}

namespace {

// The data directory's files, the journal's folder left out.
std::map<std::string, std::string> Files(const term::Dir &d) {
  // Leaves out the journal's folder, whose content a successful undo changes, so that what remains
  // can be compared with exactly the data files a test expects.
  std::map<std::string, std::string> m = ctl::Snapshot(d.path);
  m.erase(".umbrsetup");
  return m;
}

}  // namespace

TEST(CtlUndo, FieldsPutBackByteForByte) {
  term::Dir d;
  std::string rec = term::DefaultRec(), now = WithByte(rec, daemon_at, 1);
  now.replace(path_at, 6, "\x05/srv/");
  term::write_file(d.at("umbr1.dat"), now);
  // Two lines with one change number are one change, so a single undo takes back both fields.
  WriteJournal(d, {Field(5, "umbr1.dat", "daemon", daemon_at, 1, rec, now),
                   Field(5, "umbr1.dat", "door-path", path_at, path_span, rec, now)});
  ctl::Result dry = Ctl(d.path, {"undo", "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  // The lines are taken back last first, so door-path, journalled second, is told first. The dry
  // run tells the plan and leaves the file as it was.
  EXPECT_EQ(dry.out, "undo 5: node 1  door-path  back to \"/home/bbs/doors/\"\nundo 5: node 1  daemon  back to no\n");
  EXPECT_EQ(term::read_file(d.at("umbr1.dat")), now);
  ctl::Result r = Ctl(d.path, {"undo"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(term::read_file(d.at("umbr1.dat")), rec);
}

// An undo goes ahead only if what it would replace is still what the change left. Otherwise a
// later journal line is named as the cause, or, when the journal has none, something other than
// the two programs.
TEST(CtlUndo, RefusedWithNothingWritten) {
  std::string rec = term::DefaultRec(), on = WithByte(rec, daemon_at, 1), old_lock(256, '\0');
  line reset = Head(4, "reset", "umbrctl", "reset");
  reset["folder"] = ".umbrsetup/reset-4";
  reset["files"] = {{{"name", "users.dat"}, {"to", ".umbrsetup/reset-4/users.dat"}}};
  line lost = reset;
  lost["files"] = {{{"name", "news1.dat"}, {"deleted", true}}};
  // In "one file of two" node 1 could be put back and node 2 could not; the whole change is
  // refused and node 1 keeps its new value. Each told is only the part of the message that names
  // the reason.
  const struct {
    const char *what;
    std::vector<line> journal;
    std::map<std::string, std::string> files;
    std::vector<std::string> args;
    const char *told;
  } cases[] = {
      {"a later change", {Field(5, "umbr1.dat", "daemon", daemon_at, 1, rec, on), Field(6, "umbr1.dat", "daemon", daemon_at, 1, on, rec)},
       {{"umbr1.dat", rec}}, {"undo", "5"}, "change 5: umbr1.dat: daemon: changed since by change 6"},
      {"outside", {Field(5, "umbr1.dat", "daemon", daemon_at, 1, rec, on)}, {{"umbr1.dat", rec}}, {"undo"},
       "change 5: umbr1.dat: daemon: changed since by something other than umbrsetup and umbrctl"},
      {"one file of two", {Field(5, "umbr1.dat", "daemon", daemon_at, 1, rec, on), Field(5, "umbr2.dat", "daemon", daemon_at, 1, rec, on)},
       {{"umbr1.dat", on}, {"umbr2.dat", rec}}, {"undo", "5"}, "change 5: umbr2.dat: daemon: changed since by something other"},
      {"undone already", {Field(5, "umbr1.dat", "daemon", daemon_at, 1, rec, on), Undoes(Field(6, "umbr1.dat", "daemon", daemon_at, 1, on, rec), 5)},
       {{"umbr1.dat", rec}}, {"undo", "5"}, "change 5: undone already, by change 6"},
      {"no such change", {Field(5, "umbr1.dat", "daemon", daemon_at, 1, rec, on)}, {{"umbr1.dat", on}}, {"undo", "9"},
       "change 9: not in the journal"},
      {"created, written since", {Whole(7, "whole", "umbr2.dat", -1, "", rec)}, {{"umbr2.dat", on}}, {"undo"},
       "change 7: umbr2.dat: changed since by something other"},
      {"created, gone", {Whole(7, "whole", "umbr2.dat", -1, "", rec)}, {}, {"undo"}, "change 7: umbr2.dat: changed since"},
      {"lock table", {Whole(2, "lock", "lockfile.lck", 256, old_lock, std::string(256, '\1'))}, {{"lockfile.lck", old_lock}},
       {"undo"}, "change 2: lockfile.lck: changed since"},
      {"reset, name taken", {reset}, {{"users.dat", "new"}, {".umbrsetup/reset-4/users.dat", "old"}}, {"undo"},
       "change 4: users.dat: taken now"},
      {"reset, forgotten", {reset}, {}, {"undo"}, "change 4: .umbrsetup/reset-4/users.dat: missing"},
      {"reset, deleted", {lost}, {}, {"undo"}, "change 4: news1.dat: deleted by the reset, not kept"},
  };
  for (const auto &c : cases) {
    term::Dir d;
    WriteJournal(d, c.journal);
    // Made for every case, also those without a reset, because the files below may go into it and
    // its content is compared before and after.
    mkdir(d.at(".umbrsetup/reset-4").c_str(), 0770);
    for (const auto &[name, bytes] : c.files) term::write_file(d.at(name), bytes);
    auto before = Files(d), kept = ctl::Snapshot(d.at(".umbrsetup/reset-4"));
    std::string journal = term::read_file(d.at(".umbrsetup/journal"));
    // The dry run must refuse just as the real one does, with the same status and reason, and
    // neither may print a plan on standard output.
    for (bool dry : {true, false}) {
      std::vector<std::string> args = c.args;
      if (dry) args.push_back("--dry-run");
      ctl::Result r = Ctl(d.path, args);
      EXPECT_EQ(r.status, 2) << c.what;
      EXPECT_NE(r.err.find(c.told), std::string::npos) << c.what << ": " << r.err;
      EXPECT_EQ(r.out, "") << c.what;
    }
    EXPECT_EQ(Files(d), before) << c.what;
    EXPECT_EQ(ctl::Snapshot(d.at(".umbrsetup/reset-4")), kept) << c.what;
    EXPECT_EQ(term::read_file(d.at(".umbrsetup/journal")), journal) << c.what;
  }
}

TEST(CtlUndo, RotatedAwayIsRefused) {
  term::Dir d;
  std::string rec = term::DefaultRec(), on = WithByte(rec, daemon_at, 1);
  term::write_file(d.at("umbr1.dat"), on);
  // The file still holds what change 5 wrote, so its bytes alone would allow the undo. It is
  // refused because the change is only in the rotated journal, where some of its lines may already
  // be lost.
  WriteJournal(d, {Field(5, "umbr1.dat", "daemon", daemon_at, 1, rec, on)}, "", ".umbrsetup/journal.1");
  WriteJournal(d, {Field(6, "umbr2.dat", "daemon", daemon_at, 1, rec, on)});
  ctl::Result r = Ctl(d.path, {"undo", "5"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("change 5: its lines may have gone with an older journal"), std::string::npos) << r.err;
  EXPECT_EQ(term::read_file(d.at("umbr1.dat")), on);
}

// Whole files, the lock table and a reset: undone, then the undo undone,
// each time byte for byte.
TEST(CtlUndo, WholeFilesBackAndForth) {
  std::string rec = term::DefaultRec(), old_lock = "abc", new_lock(256, '\0');
  new_lock[7] = 1;
  const struct {
    const char *what;
    line change;
    std::map<std::string, std::string> before, after;
  } cases[] = {
      {"created", Whole(1, "whole", "umbr2.dat", -1, "", rec), {}, {{"umbr2.dat", rec}}},
      {"made whole", Whole(1, "whole", "umbr2.dat", 10, rec.substr(0, 10), rec), {{"umbr2.dat", rec.substr(0, 10)}},
       {{"umbr2.dat", rec}}},
      {"lock table", Whole(1, "lock", "lockfile.lck", 3, old_lock, new_lock), {{"lockfile.lck", old_lock}},
       {{"lockfile.lck", new_lock}}},
      {"lock table made", Whole(1, "lock", "lockfile.lck", -1, "", new_lock), {}, {{"lockfile.lck", new_lock}}},
  };
  for (const auto &c : cases) {
    term::Dir d;
    WriteJournal(d, {c.change});
    // Each case starts in the state after the change, with the files matching the new bytes of the
    // journal line; otherwise the first undo would be refused.
    for (const auto &[name, bytes] : c.after) term::write_file(d.at(name), bytes);
    // Without a number undo takes the newest change, which from the second round on is the undo
    // before it. So the files go back, forward and back again.
    for (const auto *want : {&c.before, &c.after, &c.before}) {
      ctl::Result r = Ctl(d.path, {"undo"});
      ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
      EXPECT_EQ(Files(d), *want) << c.what;
    }
  }
}

TEST(CtlUndo, ResetMovedBackAndAgain) {
  term::Dir d;
  mkdir(d.at(".umbrsetup").c_str(), 0775);
  // Both folders are needed before the kept file can be written; WriteJournal makes only the outer
  // one.
  mkdir(d.at(".umbrsetup/reset-4").c_str(), 0770);
  term::WriteOld(d.at(".umbrsetup/reset-4/users.dat"), "players", 0640);
  line reset = Head(4, "reset", "umbrctl", "reset");
  reset["folder"] = ".umbrsetup/reset-4";
  reset["files"] = {{{"name", "users.dat"}, {"to", ".umbrsetup/reset-4/users.dat"}}};
  WriteJournal(d, {reset});
  struct stat was;
  ASSERT_EQ(stat(d.at(".umbrsetup/reset-4/users.dat").c_str(), &was), 0);
  ASSERT_EQ(Ctl(d.path, {"undo"}).status, 0);
  struct stat now;
  ASSERT_EQ(stat(d.at("users.dat").c_str(), &now), 0);
  EXPECT_EQ(term::read_file(d.at("users.dat")), "players");
  // Mode and modification time must come back with the bytes: the file is moved, and a fresh copy
  // would carry the time of the undo.
  EXPECT_EQ(now.st_mode, was.st_mode);
  EXPECT_EQ(now.st_mtim.tv_sec, was.st_mtim.tv_sec);
  EXPECT_EQ(ctl::Snapshot(d.at(".umbrsetup/reset-4")).size(), 0u);
  ASSERT_EQ(Ctl(d.path, {"undo"}).status, 0);  // the undo undone: the reset again
  EXPECT_EQ(Files(d).count("users.dat"), 0u);
  EXPECT_EQ(term::read_file(d.at(".umbrsetup/reset-4/users.dat")), "players");
}

// On a terminal each line fits its width, the two values sharing what is
// left; in a pipe they stay whole.
TEST(CtlLog, FitsTheTerminal) {
  term::Dir d;
  std::string rec = term::DefaultRec(), now = rec;
  std::string path = "/srv/" + std::string(34, 'a') + "/";
  // The path is 5 + 34 + 1 = 40 characters, and its length goes into the byte in front of the
  // text.
  now[path_at] = static_cast<char>(path.size());
  now.replace(path_at + 1, path.size(), path);
  line l = Field(1, "umbr1.dat", "door-path", path_at, path_span, rec, now);
  l["user"] = std::string(60, 'u');
  WriteJournal(d, {l});
  term::Options o;
  o.program = UMBRCTL_PATH;
  o.args = {"log"};
  o.dir = d.path;
  o.cols = 40;
  term::Session s(o);
  ASSERT_EQ(s.wait_exit(), 0);
  // Both lines are exactly 40 columns. The first has 36 before the user, leaving three letters and
  // the ellipsis. The second has 21 before the values and 3 for the arrow; the 16 left are shared,
  // 8 for each value with its opening quote and ellipsis. The terminal turns each newline into
  // \r\n.
  EXPECT_EQ(s.since(0), "change 1  2026-12-18T08:30:00.123Z  uuu\u2026\r\n"
                        "  node 1  door-path  \"/home/\u2026 \u2192 \"/srv/a\u2026\r\n");
  ctl::Result r = Ctl(d.path, {"log"});
  EXPECT_NE(r.out.find("\"/home/bbs/doors/\" \u2192 \"" + path + "\"\n"), std::string::npos) << r.out;
}

// Every input umbrctl refuses: a message naming field, value and limit,
// status 2 (3 for a file it cannot use), and not one byte changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdio>

#include "ctlrun.h"
#include "fixtures.h"

namespace {

struct Case {
  std::vector<std::string> args;
  const char *message;  // a part of standard error
  int status;
};

// A directory with every file, node 1 and node 2 present.
struct Data : term::Dir {
  Data() {
    term::write_file(at("umbr1.dat"), term::DefaultRec());
    term::write_file(at("umbr2.dat"), term::DefaultRec());
    term::write_file(at("setup.dat"), term::DefaultSetup());
    term::write_file(at("maint.dat"), term::DefaultMaint());
    term::write_file(at("lockfile.lck"), std::string(256, '\0'));
  }
};

void Expect(const Case &c, const std::string &input = "") {
  std::string args;
  for (auto &a : c.args) args += " " + a;
  SCOPED_TRACE(args);
  Data d;
  auto before = ctl::Snapshot(d.path);
  ctl::Result r = ctl::Ctl(d.path, c.args, input);
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(r.err.rfind("umbrctl: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  // Nothing in a message acts on a terminal: no C0 control but the line
  // end, no DEL, no C1 control, raw or in UTF-8.
  for (std::size_t i = 0; i < r.err.size();) {
    auto b = static_cast<unsigned char>(r.err[i]), next = static_cast<unsigned char>(r.err[i + 1]);
    EXPECT_FALSE((b < 0x20 && b != '\n') || b == 0x7f || (b == 0xc2 && next >= 0x80 && next <= 0x9f)) << r.err;
    std::size_t len = b < 0x80 ? 1 : b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc2 ? 2 : 0;
    ASSERT_NE(len, 0u) << "not UTF-8: " << r.err;
    for (std::size_t k = 1; k < len; k++) ASSERT_EQ(static_cast<unsigned char>(r.err[i + k]) & 0xc0, 0x80) << r.err;
    i += len;
  }
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ctl::Snapshot(d.path), before);
}

const std::string l36(36, 'x'), l40(40, 'x'), l20(20, 'x'), l255(255, 'x');

}  // namespace

TEST(CtlRefused, Values) {
  const Case cases[] = {
      // texts: too long, a character code page 437 lacks, a control, bad UTF-8
      {{"set", "1", "sysop-name=" + l36 + "y"}, "sysop-name: \"", 2},
      {{"set", "1", "sysop-name=" + l36 + "y"}, "37 characters, at most 36", 2},
      {{"set", "1", "bbs-name=" + l40 + "y"}, "41 characters, at most 40", 2},
      {{"set", "1", "door-path=/" + l40}, "door-path: \"/xxx", 2},
      {{"set", "1", "door-path=/" + l40}, "at most 40", 2},
      {{"set", "1", "door-path=/" + l36 + "xxx"}, "door-path: \"/xxx", 2},  // 40, and no room for its "/"
      {{"set", "1", "door-path=/" + l36 + "xxx"}, "no room for the closing /; at most 40 characters with it", 2},
      {{"set", "1", "com-port=" + l20 + "y"}, "at most 20", 2},
      {{"set", "1", "modem-init=" + l20 + "y"}, "at most 20", 2},
      {{"set", "game", "bp-formula=" + l255 + "y"}, "256 characters, at most 255", 2},
      {{"set", "1", "bbs-name=Caf\xe2\x82\xac"}, "bbs-name: \"Caf\xe2\x82\xac\": \xe2\x82\xac (U+20AC) is not in code page 437", 2},
      {{"set", "1", "bbs-name=\xe6\x97\xa5"}, "(U+65E5) is not in code page 437", 2},
      {{"set", "1", "sysop-name=a\tb"}, "sysop-name: \"a\\x09b\": control character U+0009", 2},
      {{"set", "1", "sysop-name=a\tb"}, "the field takes at most 36 characters of code page 437", 2},
      {{"set", "1", "bbs-name=Caf\xe2\x82\xac"}, "the field takes at most 40 characters of code page 437", 2},
      {{"set", "1", "sysop-name=a\x1b[2J"}, "control character U+001B", 2},
      {{"set", "1", "sysop-name=a\xc2\x9b"}, "control character U+009B", 2},
      {{"set", "1", "bbs-name=a\xff"}, "not valid UTF-8", 2},
      {{"set", "1", "bbs-name=a\xc0\xaf"}, "not valid UTF-8", 2},
      // the glyphs a screen shows for control bytes: a slip, never the byte
      {{"set", "1", "bbs-name=Night \xe2\x86\x92 Owl"},
       "bbs-name: \"Night \xe2\x86\x92 Owl\": \xe2\x86\x92 (U+2192) at character 7 is the glyph of control byte 26", 2},
      {{"set", "1", "bbs-name=\xe2\x99\xaa"}, "glyph of control byte 13", 2},
      {{"set", "1", "sysop-name=\xe2\x86\x90"}, "glyph of control byte 27", 2},
      {{"set", "1", "sysop-name=\xe2\x98\xba"}, "glyph of control byte 1", 2},
      {{"set", "1", "sysop-name=\xe2\x8c\x82"}, "glyph of control byte 127", 2},
      // a door path is the file system's bytes: ASCII only
      {{"set", "1", "door-path=/srv/bbs/d\xc3\xb6ors"}, "door-path: \"/srv/bbs/d\xc3\xb6ors\": not ASCII", 2},
      {{"set", "1", "door-path=/srv/bbs/do\xcc\x88ors"}, "not ASCII", 2},
      {{"set", "1", "door-path=/srv/\xc3\x87" "doors/"}, "not ASCII", 2},  // code page 437's byte 128
      // flags
      {{"set", "1", "daemon=maybe"}, "daemon: \"maybe\": not a flag (yes/no, true/false, on/off, 1/0)", 2},
      {{"set", "1", "multinode=2"}, "multinode: \"2\": not a flag", 2},
      {{"set", "1", "sysop-keys="}, "sysop-keys: \"\": not a flag", 2},
      {{"set", "game", "stat-bar=y"}, "stat-bar: \"y\": not a flag", 2},
      {{"set", "maint", "heal-everything=nope"}, "heal-everything: \"nope\": not a flag", 2},
      // numbers: decimal, in range, never cut to fit
      {{"set", "1", "time-limit=65536"}, "time-limit: \"65536\": out of range 0 to 65535", 2},
      {{"set", "1", "delay=99999999999999999999"}, "out of range 0 to 65535", 2},
      {{"set", "1", "delay=-1"}, "delay: \"-1\": not a decimal number from 0 to 65535", 2},
      {{"set", "1", "delay=$1F"}, "not a decimal number", 2},
      {{"set", "1", "delay=+5"}, "not a decimal number", 2},
      {{"set", "1", "delay= 5"}, "not a decimal number", 2},
      {{"set", "1", "time-limit="}, "not a decimal number", 2},
      {{"set", "game", "mana-recovery=256"}, "mana-recovery: \"256\": out of range 0 to 255", 2},
      {{"set", "game", "hp-recovery=4.5"}, "hp-recovery: \"4.5\": not a decimal number from 0 to 255", 2},
      // door types
      {{"set", "1", "door-type=7"}, "door-type: \"7\": not a door type (door.sys, doorfile.sr, local, internal, or 1 to 4)", 2},
      {{"set", "1", "door-type=0"}, "not a door type", 2},
      {{"set", "1", "door-type=dos"}, "not a door type", 2},
      // reserved areas: hexadecimal bytes that fit
      {{"set", "1", "reserved=001122"}, "at most 2", 2},
      {{"set", "1", "reserved=zz"}, "not hexadecimal bytes", 2},
      // one refused value among good ones: nothing is written, no node made
      {{"set", "1-8", "bbs-name=Fine", "daemon=maybe"}, "daemon", 2},
      {{"set", "1", "bbs-name=Fine", "bbs-name=Again"}, "bbs-name: given twice", 2},
  };
  for (const Case &c : cases) Expect(c);
}

TEST(CtlRefused, Usage) {
  const Case cases[] = {
      {{"set", "1", "bbs"}, "\"bbs\": FIELD=VALUE expected", 2},
      {{"set", "1", "name=x"}, "\"name\": no such node field; they are: sysop-name, bbs-name", 2},
      {{"set", "game", "bbs-name=x"}, "no such game field", 2},
      {{"set", "maint", "daemon=yes"}, "no such maint field", 2},
      {{"set", "1-99999", "daemon=yes"}, "nodes are -32768 to 32767", 2},
      {{"set", "32768", "daemon=yes"}, "\"32768\": not NODES", 2},
      {{"set", "8-1", "daemon=yes"}, "the range \"8-1\" runs backwards", 2},
      {{"set", "1,,2", "daemon=yes"}, "not NODES", 2},
      {{"set", "x", "daemon=yes"}, "not NODES", 2},
      {{"show", "1-"}, "not NODES", 2},
      {{"get", "x", "bbs-name"}, "\"x\": not NODES", 2},
      {{"get", "1", "bbs-nmae"}, "\"bbs-nmae\": no such node field; did you mean bbs-name? They are: sysop-name", 2},
      {{"show", ""}, "\"\": not NODES", 2},
      {{"export", ""}, "\"\": not NODES", 2},
      {{"get", "1", "name"}, "no such node field", 2},
      {{"get", "game"}, "FIELD is required", 2},
      {{"copy", "1", "x"}, "not NODES", 2},
      {{"copy", "all", "3"}, "not a node", 2},
      {{"frobnicate"}, "\"frobnicate\": no such command; they are: show, get, set", 2},
      {{"shwo"}, "\"shwo\": no such command; did you mean show?", 2},
      {{"-C", ".", "exprot", "1"}, "did you mean export?", 2},
      {{}, "A subcommand is required", 2},
      {{"show", "--colour"}, "--colour", 2},
      {{"reset"}, "reset would delete 0 files; --dry-run lists them, --yes deletes them", 2},
      // refused before any look at the file system, -C's directory included
      {{"reset", "--yes", "--backup", ""}, "--backup: an empty name is no directory", 2},
      {{"-C", "nowhere", "reset", "--dry-run", "--backup", ""}, "--backup: an empty name is no directory", 2},
      // files it cannot use
      {{"get", "3", "bbs-name"}, "umbr3.dat: missing", 3},
      {{"copy", "3", "1-2"}, "umbr3.dat: missing; nothing copied", 3},
      {{"-C", "nowhere", "show"}, "nowhere: error 2 (No such file or directory)", 3},
      {{"import", "nowhere.toml"}, "nowhere.toml: error 2", 3},
  };
  for (const Case &c : cases) Expect(c);
}

TEST(CtlRefused, ImportNamesTheLine) {
  const struct {
    const char *text, *message;
  } cases[] = {
      {"[node.1]\nbbs-name = \"x\"\ndaemon = \"maybe\"\n", "standard input:3: node.1.daemon: \"maybe\": not a flag"},
      {"[node.1]\n\nbbs-name = \"" "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"\n", "standard input:3: node.1.bbs-name: "},
      {"[node.1]\nbbs-name = \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"\n", "41 characters, at most 40"},
      {"[game]\nmana-recovery = 256\n", "standard input:2: game.mana-recovery: \"256\": out of range 0 to 255"},
      {"[game]\nstat-bar = 1.5\n", "standard input:2: game.stat-bar: a text, yes or no, or a number expected"},
      {"[maint]\nheal-everything = \"sometimes\"\n", "standard input:2: maint.heal-everything: \"sometimes\""},
      {"[node.1]\ndaemon = 256\n", "out of range 0 to 255"},
      {"[node.1]\nbbs-name = 5\n", "a number where a text is expected"},
      {"[node.1]\nmultinode = \"2\"\n", "not a flag"},
      {"[node.1]\ndoor-type = \"7\"\n", "not a door type"},
      {"[node.1]\nname = \"x\"\n", "standard input:2: node.1.name: no such node field"},
      // One node in two tables is refused however it is written, the later named.
      {"[node.7]\nbbs-name = \"x\"\n[node.7]\nbbs-name = \"y\"\n", "standard input:3: "},
      {"[node.7]\nbbs-name = \"x\"\n[node.007]\nbbs-name = \"y\"\n", "standard input:3: node.007: node 7 again, after node.7"},
      {"[node.07]\nbbs-name = \"x\"\n[node.7]\nbbs-name = \"y\"\n", "standard input:3: node.7: node 7 again, after node.07"},
      {"[node.-0]\nbbs-name = \"x\"\n[node.0]\nbbs-name = \"y\"\n", "standard input:3: node.0: node 0 again, after node.-0"},
      {"[node.40000]\nbbs-name = \"x\"\n", "node.40000: not a node"},
      {"[nodes.1]\nbbs-name = \"x\"\n", "\"nodes\": not a table of an export"},
      {"[node.1]\nbbs-name = \"Caf\xe2\x82\xac\"\n", "(U+20AC) is not in code page 437"},
      {"[node.1]\nbbs-name = \"a\\u0085b\"\n", "control character U+0085"},
      {"[node.1]\nbbs-name = \"a\xe2\x99\xaa\"\n", "\xe2\x99\xaa (U+266A) at character 2 is the glyph of control byte 13"},
      {"[node.1]\nbbs-name = \"x\"\n[node.2]\nbbs-name = \n", "standard input:4: "},
      {"[node.1]\nbbs-name = \"x\"\nbbs-name = \"y\"\n", "standard input:3: "},
      // Where the TOML library's own faults lay (undefined behaviour).
      {"[node.1]\nbbs-name = \"x\" \xc3\xa9\n", "standard input:2: "},
      {"[node.1]\nbbs-name = 0\"\"\"\xc3\xa9\"\"\"\n", "standard input:2: "},
      {"[node.1]\n[=]\n", "standard input:2: "},
      // what comes from the text is quoted: keys and table names too
      {"[node.1]\n\"\\u001b]0;PWNED\\u0007\" = 1\n", "standard input:2: node.1.\"\\x1B]0;PWNED\\x07\": no such node field"},
      {"[node.\"\\u001b[2J\"]\nbbs-name = \"x\"\n", "node.\"\\x1B[2J\": not a node"},
      {"[\"\\u009b1m\"]\n", "\"\\u009B1m\": not a table of an export"},
      {"[.node]\n", "standard input:1: "},
  };
  for (auto &c : cases) Expect({{"import", "-"}, c.message, 2}, c.text);
}

// An empty -C is refused by the rule that refuses an empty --backup, before
// any look at the file system: the current directory, where a script with
// an unset variable runs, keeps every file.
TEST(CtlRefused, AnEmptyDirectoryIsRefused) {
  const std::vector<std::string> commands[] = {
      {"reset", "--yes"}, {"set", "1", "bbs-name=x"}, {"import", "-"}, {"lock"}};
  for (auto &command : commands) {
    SCOPED_TRACE(command[0]);
    Data d;
    term::write_file(d.at("users.dat"), "players");
    std::remove(d.at("lockfile.lck").c_str());
    auto before = ctl::Snapshot(d.path);
    std::vector<std::string> args = {"-C", ""};
    args.insert(args.end(), command.begin(), command.end());
    ctl::Result r = ctl::Ctl(d.path, args, "[node.1]\nbbs-name = \"x\"\n");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("-C: an empty name is no directory"), std::string::npos) << r.err;
    EXPECT_EQ(ctl::Snapshot(d.path), before);
  }
}

// A character above U+007F right after a line-ending backslash is TOML,
// though the TOML library once stumbled there.
TEST(CtlRefused, ImportTakesALineEndingBackslashBeforeALetter) {
  term::Dir d;
  ctl::Result r = ctl::Ctl(d.path, {"import", "-"}, "[node.1]\nsysop-name = \"\"\"Zo\\\n   \xc3\xa9\"\"\"\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(term::read_file(d.at("umbr1.dat")).substr(offsetof(TCONFIGREC, SYSOPNAME), 4), "\x03Zo\x82");
}

// The errors of an import come in the order of their lines, whatever the
// order of the tables.
TEST(CtlRefused, ImportErrorsInLineOrder) {
  Data d;
  ctl::Result r = ctl::Ctl(d.path, {"import", "-"}, "[node.2]\ndaemon = \"x\"\n[game]\nhp-recovery = 300\n[maint]\nx = 1\n");
  EXPECT_EQ(r.status, 2);
  std::size_t l2 = r.err.find("input:2:"), l4 = r.err.find("input:4:"), l6 = r.err.find("input:6:");
  ASSERT_NE(l6, std::string::npos) << r.err;
  EXPECT_LT(l2, l4) << r.err;
  EXPECT_LT(l4, l6) << r.err;
}

// A refused value among many good ones, for nodes that are missing: no
// file is made and none changes.
TEST(CtlRefused, AllOrNothing) {
  Expect({{"set", "0-99", "bbs-name=Good", "sysop-name=Ada", "time-limit=70000"}, "time-limit", 2});
  Expect({{"import", "-"}, "node.50.delay", 2},
         "[node.3]\nbbs-name = \"Good\"\n[node.50]\ndelay = 65536\n[game]\nstat-bar = true\n");
}

// A directory or a pipe where a node's record belongs stops set, copy and
// import before their first write, and none of them waits on the pipe.
TEST(CtlRefused, UnusableFileStopsBeforeAnyWrite) {
  std::string mine = term::DefaultRec();
  mine[23] = 'Z';  // node 1 differs from node 2, so that a copy shows
  const struct {
    std::vector<std::string> args;
    const char *message;
  } commands[] = {
      {{"set", "1-5", "bbs-name=New"}, "umbrctl: umbr5.dat: unreadable, %s; nothing written\n"},
      {{"copy", "1", "2-5"}, "umbrctl: umbr5.dat: unreadable, %s; nothing copied\n"},
      {{"import", "-"}, "umbrctl: umbr5.dat: unreadable, %s; nothing written\n"},
  };
  for (bool pipe : {false, true})
    for (auto &c : commands) {
      SCOPED_TRACE(c.args[0] + (pipe ? " pipe" : " directory"));
      Data d;
      term::write_file(d.at("umbr1.dat"), mine);
      ASSERT_EQ(pipe ? mkfifo(d.at("umbr5.dat").c_str(), 0644) : mkdir(d.at("umbr5.dat").c_str(), 0755), 0);
      auto before = ctl::Snapshot(d.path);
      ctl::Result r = ctl::Ctl(d.path, c.args, "[node.1]\nbbs-name = \"New\"\n[node.5]\ndaemon = true\n");
      char want[200];
      std::snprintf(want, sizeof want, c.message, pipe ? "not a regular file" : "error 21 (Is a directory)");
      EXPECT_EQ(r.status, 3);
      EXPECT_EQ(r.err, want);
      EXPECT_EQ(ctl::Snapshot(d.path), before);
    }
}

// A write that fails (here a file size limit, as a full disk would) leaves
// no record torn: no short file is made, a field written before the
// failing one goes back (maint's first byte, below the limit, before its
// last, above it), and the message says how far the group got.
TEST(CtlRefused, FailedWriteLeavesNoTornRecord) {
  const struct {
    std::vector<std::string> args;
    long fsize;
    const char *message;
  } cases[] = {
      {{"set", "5-6", "bbs-name=New"}, 0, "umbrctl: umbr5.dat: write: error 27 (File too large); nothing written\n"},
      {{"copy", "1", "5-6"}, 0, "umbrctl: umbr5.dat: write: error 27 (File too large); nothing written\n"},
      {{"import", "-"}, 0, "umbrctl: setup.dat: write: error 27 (File too large); nothing written\n"},
      {{"import", "-"}, 400,
       "umbrctl: maint.dat: write: error 27 (File too large); 1 of 3 files written before it, the rest left as they were\n"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.args[0] + " " + std::to_string(c.fsize));
    Data d;
    auto before = ctl::Snapshot(d.path);
    ctl::Result r = ctl::Ctl(d.path, c.args,
                             "[game]\nstat-bar = true\n[maint]\nheal-everything = false\nfiller-2 = 7\n"
                             "[node.5]\ndaemon = true\n",
                             c.fsize);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, c.message);
    auto after = ctl::Snapshot(d.path);
    if (c.fsize > 0) {  // the game settings went before the failure
      EXPECT_EQ(after["setup.dat"][256], 1);
      after["setup.dat"] = before["setup.dat"];
    }
    EXPECT_EQ(after, before);
  }
}

// A failure part-way through a group counts the files written before it,
// among those to write: a file that already held the value is neither.
TEST(CtlRefused, FailureCountsOnlyTheFilesWritten) {
  Data d;
  std::string named = term::DefaultRec();
  named.replace(offsetof(TCONFIGREC, BBSNAME), 4, "\x03New");
  term::write_file(d.at("umbr1.dat"), named);
  // Node 2's name lies below the limit; missing node 3's whole record does not.
  ctl::Result r = ctl::Ctl(d.path, {"--no-journal", "set", "1-3", "bbs-name=New"}, "", 100);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err,
            "umbrctl: umbr3.dat: write: error 27 (File too large); 1 of 2 files written before it, the rest left as "
            "they were\n");
  EXPECT_EQ(term::read_file(d.at("umbr2.dat")), named);
  EXPECT_FALSE(term::exists(d.at("umbr3.dat")));
}

// A file size limit that falls inside a field: the write takes its first
// bytes, then fails. Every byte of every file is as before, the failing
// field's included, the old length of a shorter lock table too, and the
// limit is an error, not a kill, though the test leaves SIGXFSZ as it is.
TEST(CtlRefused, PartWayWriteLeavesEveryByte) {
  const std::string formula = std::string(150, '0') + "3L:5";
  const struct {
    std::vector<std::string> args;
    long fsize;
    std::size_t table;  // the lock table's old length
    const char *message;
  } cases[] = {
      {{"set", "1", "sysop-name=AB", "bbs-name=C", "door-path=/new/path/that/is/long/enough/xx/"}, 120, 256,
       "umbrctl: umbr1.dat: write: error 27 (File too large); nothing written\n"},
      {{"set", "game", "bp-formula=" + formula}, 100, 256, "umbrctl: setup.dat: write: error 27 (File too large); nothing written\n"},
      {{"lock"}, 100, 256, "umbrctl: lockfile.lck: write: error 27 (File too large)\n"},
      {{"lock"}, 100, 50, "umbrctl: lockfile.lck: write: error 27 (File too large)\n"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.args[0] + " " + std::to_string(c.table));
    Data d;
    term::write_file(d.at("lockfile.lck"), std::string(c.table, '\x01'));
    auto before = ctl::Snapshot(d.path);
    ctl::Result r = ctl::Ctl(d.path, c.args, "", c.fsize);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(ctl::Snapshot(d.path), before);
  }
}

// {node}: checked for each node before anything is written, the node
// named; refused where there is no node, and no text outside a node's
// texts takes it.
TEST(CtlRefused, NodeNumberInValues) {
  const std::string x36(36, 'x'), x37(37, 'x'), x39(39, 'x');
  const std::string long10000 = "umbrctl: node 10000: bbs-name: \"" + x36 + "10000\": 41 characters, at most 40\n",
                    long10 = "node 10: bbs-name: \"" + x39 + "10\": 41 characters, at most 40; 2 more nodes refused too\n";
  const Case cases[] = {
      {{"set", "1,10000", "bbs-name=" + x36 + "{node}"}, long10000.c_str(), 2},
      {{"set", "1-12", "sysop-name=Fine", "bbs-name=" + x39 + "{node}"}, long10.c_str(), 2},
      // 39 characters and the closing "/" fit; 40 leave no room for it
      {{"copy", "1", "2-12", "door-path=/" + x37 + "{node}"}, "node 10: door-path: ", 2},
      {{"copy", "1", "2", "name=x"}, "\"name\": no such node field", 2},
      {{"copy", "1", "2", "daemon"}, "\"daemon\": FIELD=VALUE expected", 2},
      {{"set", "1", "time-limit={node}"}, "time-limit: \"{node}\": not a decimal number", 2},
      {{"set", "game", "bp-formula={node}:1"},
       "bp-formula: \"{node}:1\": {node} stands for a node's number, and game is not a node", 2},
      {{"set", "maint", "heal-everything={node}"}, "{node} stands for a node's number, and maint is not a node", 2},
  };
  for (const Case &c : cases) Expect(c);
}

// umbrctl's commands on real files: what each writes, byte for byte, and
// that the reading ones write nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "ctl.h"
#include "ctlrun.h"
#include "mudvar.h"
#include "fixtures.h"

using ctl::Ctl;
using ctl::Snapshot;

namespace {

std::string Pattern(std::size_t n, int seed) {
  std::string t(n, '\0');
  for (std::size_t k = 0; k < n; k++) t[k] = static_cast<char>(k * 13 + static_cast<std::size_t>(seed));
  return t;
}

// A node record with every odd byte the rules allow to be stored: door
// type 7, flag 2, a text tail, reserved bytes, a damaged length byte.
std::string OddRec() {
  std::string r = term::DefaultRec();
  r[offsetof(TCONFIGREC, DOORTYPE)] = 7;
  r[offsetof(TCONFIGREC, DAEMON)] = 2;
  r[offsetof(TCONFIGREC, BBSNAME) + 1 + 20] = 'T';  // a byte past the BBS name's length
  r[offsetof(TCONFIGREC, RESERVED)] = '\x5a';
  r[offsetof(TCONFIGREC, SYSOPNAME)] = 50;  // the length past its field
  return r;
}

// The cells of a node's row in show's table, each under its column's name:
// a cell runs from where its name begins in the heading to where the next
// one begins, its trailing blanks dropped.
std::map<std::string, std::string> ShowCells(const std::string &out, const std::string &node) {
  std::string head = out.substr(0, out.find('\n'));
  std::size_t at = out.find("\n" + node + " ");
  if (at == std::string::npos) return {};
  std::string row = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
  std::vector<std::pair<std::size_t, std::string>> columns;
  for (std::size_t k = 0; k < head.size();) {
    std::size_t end = head.find(' ', k);
    if (end == std::string::npos) end = head.size();
    columns.emplace_back(k, head.substr(k, end - k));
    k = head.find_first_not_of(' ', end);
    if (k == std::string::npos) break;
  }
  std::map<std::string, std::string> cells;
  for (std::size_t c = 0; c < columns.size(); c++) {
    std::size_t from = columns[c].first, to = c + 1 < columns.size() ? columns[c + 1].first : row.size();
    std::string cell = from < row.size() ? row.substr(from, to - from) : "";
    cell.erase(cell.find_last_not_of(' ') + 1);
    cells[columns[c].second] = cell;
  }
  return cells;
}

// A set of one field (assign) on a record REC of the file: its kind in
// umbrctl's table, the target set names, and the change it makes to the
// record's bytes, made through the game's layout.
struct FieldCase {
  const char *assign;
  const rec_kind *kind;
  const char *target, *file;
  std::size_t size;
  std::function<void(std::string &)> change;
};

template <class rec_type>
FieldCase Change(const char *assign, void (*f)(rec_type &)) {
  const rec_kind *kind = std::is_same_v<rec_type, TCONFIGREC> ? &node_kind
                        : std::is_same_v<rec_type, TCFG3REC> ? &game_kind
                                                        : &maint_kind;
  const char *target = kind == &node_kind ? "1" : kind->what;
  const char *file = kind == &node_kind ? "umbr1.dat" : kind->file;
  return {assign, kind, target, file, sizeof(rec_type), [f](std::string &b) {
            rec_type c;
            std::memcpy(&c, b.data(), sizeof c);
            f(c);
            std::memcpy(b.data(), &c, sizeof c);
          }};
}

}  // namespace

TEST(CtlSet, AcceptedValues) {
  // The fields' places in the record.
  const std::size_t daemon = offsetof(TCONFIGREC, DAEMON), multinode = offsetof(TCONFIGREC, MULTINODE),
                    door_type = offsetof(TCONFIGREC, DOORTYPE), wfc = offsetof(TCONFIGREC, WFC),
                    time_limit = offsetof(TCONFIGREC, TIMEMAX), delay = offsetof(TCONFIGREC, DELAY),
                    door_path = offsetof(TCONFIGREC, PATH), bbs_name = offsetof(TCONFIGREC, BBSNAME),
                    sysop_name = offsetof(TCONFIGREC, SYSOPNAME), reserved = offsetof(TCONFIGREC, RESERVED);
  const struct {
    std::string assign;
    std::size_t off;
    std::string bytes;
    std::size_t off2 = 0;
    std::string bytes2 = "";
  } cases[] = {
      {"daemon=yes", daemon, "\x01"}, {"daemon=ON", daemon, "\x01"}, {"daemon=true", daemon, "\x01"},
      {"daemon=1", daemon, "\x01"},   {"multinode=no", multinode, std::string(1, '\0')},
      {"multinode=Off", multinode, std::string(1, '\0')}, {"multinode=false", multinode, std::string(1, '\0')},
      {"multinode=0", multinode, std::string(1, '\0')},
      {"door-type=doorfile.sr", door_type, "\x02"}, {"door-type=Local", door_type, "\x03"}, {"door-type=1", door_type, "\x01"},
      {"door-type=internal", door_type, "\x04", wfc, "\x01"},  // WFC as the chooser sets it
      {"door-type=4", door_type, "\x04", wfc, "\x01"},
      {"time-limit=65535", time_limit, "\xff\xff"}, {"delay=258", delay, "\x02\x01"},
      {"door-path=/tmp", door_path, "\x05/tmp/"}, {"door-path=", door_path, "\x01/"}, {"door-path=/x/", door_path, "\x03/x/"},
      {"door-path=/" + std::string(38, 'p'), door_path, "\x28/" + std::string(38, 'p') + "/"},
      {"door-path=/" + std::string(38, 'p') + "/", door_path, "\x28/" + std::string(38, 'p') + "/"},
      {"bbs-name=" + std::string(40, 'b'), bbs_name, "\x28" + std::string(40, 'b')},
      {"bbs-name=", bbs_name, std::string(1, '\0')},
      {"sysop-name=J\xc3\xa9r\xc3\xb4me \xe2\x96\x91", sysop_name, "\x08J\x82r\x93me \xb0"},
      {"sysop-name=\xc2\xa0\xe2\x96\x88", sysop_name, "\x02\xff\xdb"},  // glyphs of 255 and 219
      {"sysop-name=Jose\xcc\x81", sysop_name, "\x04Jos\x82"},  // a decomposed letter, composed
      {"reserved=0a", reserved, std::string("\x0a\0", 2)},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.assign);
    term::Dir d;
    std::string rec = term::DefaultRec();
    term::write_file(d.at("umbr1.dat"), rec);
    ctl::Result r = Ctl(d.path, {"set", "1", c.assign});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    rec.replace(c.off, c.bytes.size(), c.bytes);
    rec.replace(c.off2, c.bytes2.size(), c.bytes2);
    EXPECT_EQ(term::read_file(d.at("umbr1.dat")), rec);
  }
}

// The type a node already has is no change: a wfc set by hand stays, where
// umbrsetup's chooser would rewrite it.
TEST(CtlSet, SameDoorTypeLeavesWfc) {
  term::Dir d;
  std::string rec = term::DefaultRec();
  ASSERT_EQ(rec[offsetof(TCONFIGREC, DOORTYPE)], 1);  // door.sys
  rec[offsetof(TCONFIGREC, WFC)] = 1;
  term::write_file(d.at("umbr1.dat"), rec);
  for (const char *same : {"door-type=door.sys", "door-type=1"}) {
    SCOPED_TRACE(same);
    ASSERT_EQ(Ctl(d.path, {"set", "1", same}).status, 0);
    EXPECT_EQ(term::read_file(d.at("umbr1.dat")), rec);
  }
}

TEST(CtlSet, MissingNodesGetDefaultsFirst) {
  term::Dir d;
  term::write_file(d.at("umbr3.dat"), Pattern(300, 3));  // longer: keeps its tail
  term::write_file(d.at("umbr4.dat"), Pattern(150, 4));  // short: WFC stays, as umbrsetup loads it
  ctl::Result r = Ctl(d.path, {"set", "2-5", "bbs-name=Night Owl BBS", "sysop-name=Ada"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string want = term::DefaultRec();
  want.replace(offsetof(TCONFIGREC, BBSNAME), 14, "\x0dNight Owl BBS");
  want.replace(offsetof(TCONFIGREC, SYSOPNAME), 4, "\x03" "Ada");
  for (int n : {2, 5}) EXPECT_EQ(term::read_file(d.at("umbr" + std::to_string(n) + ".dat")), want);
  std::string three = Pattern(300, 3);
  three.replace(offsetof(TCONFIGREC, BBSNAME), 14, "\x0dNight Owl BBS");
  three.replace(offsetof(TCONFIGREC, SYSOPNAME), 4, "\x03" "Ada");
  EXPECT_EQ(term::read_file(d.at("umbr3.dat")), three);
  // As umbrsetup loads a short file: its bytes, then the defaults over
  // them, so its WFC stays.
  std::string four = term::read_file(d.at("umbr4.dat"));
  ASSERT_EQ(four.size(), sizeof(TCONFIGREC));
  EXPECT_EQ(four.substr(offsetof(TCONFIGREC, BBSNAME), 14), "\x0dNight Owl BBS");
  EXPECT_EQ(four.substr(offsetof(TCONFIGREC, PATH), 17), "\x10/home/bbs/doors/");
  EXPECT_EQ(four[offsetof(TCONFIGREC, WFC)], Pattern(150, 4)[offsetof(TCONFIGREC, WFC)]);
  EXPECT_EQ(four.substr(offsetof(TCONFIGREC, TIMEMAX), 2), std::string(2, '\0'));
  EXPECT_EQ(four[offsetof(TCONFIGREC, SYSOPKEYS)], '\0');
  EXPECT_EQ(four.substr(offsetof(TCONFIGREC, RESERVED), 2), std::string(2, '\0'));
  EXPECT_FALSE(term::exists(d.at("lockfile.lck")));  // set leaves the lock table alone
  EXPECT_FALSE(term::exists(d.at("umbr1.dat")));
}

TEST(CtlSet, OddBytesStayUnlessTheirFieldIsSet) {
  term::Dir d;
  term::write_file(d.at("umbr1.dat"), OddRec());
  ASSERT_EQ(Ctl(d.path, {"set", "1", "time-limit=5"}).status, 0);
  std::string want = OddRec();
  want[offsetof(TCONFIGREC, TIMEMAX)] = 5;
  EXPECT_EQ(term::read_file(d.at("umbr1.dat")), want);
  ASSERT_EQ(Ctl(d.path, {"set", "1", "daemon=no", "door-type=local", "sysop-name=Bo"}).status, 0);
  want[offsetof(TCONFIGREC, DAEMON)] = 0;
  want[offsetof(TCONFIGREC, DOORTYPE)] = 3;
  want.replace(offsetof(TCONFIGREC, SYSOPNAME), 3, "\x02" "Bo");
  EXPECT_EQ(term::read_file(d.at("umbr1.dat")), want);
}

TEST(CtlSet, GameAndMaint) {
  term::Dir d;
  term::write_file(d.at("maint.dat"), Pattern(600, 5));
  ASSERT_EQ(Ctl(d.path, {"set", "game", "bp-formula=2L:9", "mana-recovery-own-god=255", "stat-bar=yes"}).status, 0);
  std::string g = term::DefaultSetup();
  g.replace(0, 5, "\x04" "2L:9");
  g[256] = 1;
  g[261] = '\xff';
  EXPECT_EQ(term::read_file(d.at("setup.dat")), g);
  ASSERT_EQ(Ctl(d.path, {"set", "maint", "heal-everything=no"}).status, 0);
  std::string m = Pattern(600, 5);
  m[0] = 0;
  EXPECT_EQ(term::read_file(d.at("maint.dat")), m);
}

TEST(CtlCopy, WholeRecordOntoEachNode) {
  term::Dir d;
  term::write_file(d.at("umbr1.dat"), OddRec());
  term::write_file(d.at("umbr2.dat"), Pattern(250, 2));
  term::write_file(d.at("lockfile.lck"), std::string(256, '\0'));
  ASSERT_EQ(Ctl(d.path, {"copy", "1", "2,-3"}).status, 0);
  EXPECT_EQ(term::read_file(d.at("umbr-3.dat")), OddRec());
  EXPECT_EQ(term::read_file(d.at("umbr2.dat")), OddRec() + Pattern(250, 2).substr(sizeof(TCONFIGREC)));
  EXPECT_EQ(term::read_file(d.at("lockfile.lck")), std::string(256, '\0'));
}

TEST(CtlShow, ReadsOnly) {
  term::Dir d;
  term::write_file(d.at("umbr1.dat"), OddRec());
  term::write_file(d.at("umbr2.dat"), Pattern(100, 2));  // short
  term::write_file(d.at("umbr007.dat"), term::DefaultRec());  // not a node's name
  term::write_file(d.at("setup.dat"), term::DefaultSetup());
  std::string lock(256, '\0');
  lock[1] = lock[9] = lock[10] = lock[11] = 1;
  term::write_file(d.at("lockfile.lck"), lock);
  auto before = Snapshot(d.path);
  ctl::Result r = Ctl(d.path, {"show"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("node  sysop-name", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\n1     You   "), std::string::npos) << r.out;
  std::map<std::string, std::string> one = ShowCells(r.out, "1");
  for (auto [column, cell] : std::map<std::string, std::string>{
           {"node", "1"}, {"sysop-name", "You"}, {"bbs-name", "Your BBS"}, {"door-type", "7"},
           {"door-path", "/home/bbs/doors/"}, {"multinode", "yes"}, {"daemon", "2"}, {"time-limit", "0"},
           {"sysop-keys", "no"}, {"delay", "0"}})
    EXPECT_EQ(one[column], cell) << column << "\n" << r.out;
  EXPECT_NE(r.out.find("\n2     umbr2.dat: short, 100 of " + std::to_string(sizeof(TCONFIGREC)) + " bytes\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\n7 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n  bp-formula" + std::string(24, ' ') + "L:7\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("maint (maint.dat): missing\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("lock (lockfile.lck): marks 1,9-11\n"), std::string::npos) << r.out;

  r = Ctl(d.path, {"show", "1,3", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  // One type per field; the odd bytes listed where a script finds them.
  EXPECT_EQ(j["nodes"][0]["door-type"], "7");
  EXPECT_EQ(j["nodes"][0]["daemon"], true);
  EXPECT_EQ(j["nodes"][0]["multinode"], true);
  EXPECT_EQ(j["nodes"][0]["sysop-name"], "You" + std::string(33, '\0'));  // clamped to 36, byte for byte
  std::vector<std::string> odd;
  for (auto &o : j["nodes"][0]["odd"]) odd.push_back(o["field"].get<std::string>() + " " + o["code"].get<std::string>());
  EXPECT_EQ(odd, (std::vector<std::string>{"sysop-name length-damaged", "door-type door-type-range", "daemon flag-byte"}));
  EXPECT_EQ(j["nodes"][0]["reserved"], "5a");
  EXPECT_EQ(j["nodes"][1]["file-state"], "missing");
  EXPECT_EQ(j["game"]["mana-recovery-opposite-alignment"], 15);
  EXPECT_EQ(j["maint"]["file-state"], "missing");
  EXPECT_EQ(j["lock"]["nodes"], nlohmann::json({1, 9, 10, 11}));

  EXPECT_EQ(Ctl(d.path, {"get", "1", "door-type"}).out, "7\n");
  EXPECT_EQ(Ctl(d.path, {"get", "game", "hp-recovery"}).out, "9\n");
  EXPECT_EQ(Snapshot(d.path), before);
}

TEST(CtlLock, SameTableAndErrorsAsTheMenu) {
  term::Dir d;
  for (int n : {0, 1, 7, 255, 300, -1}) term::write_file(d.at("umbr" + std::to_string(n) + ".dat"), "x");
  ASSERT_EQ(Ctl(d.path, {"lock"}).status, 0);
  std::string want(256, '\0');
  want[0] = want[1] = want[7] = want[255] = 1;
  EXPECT_EQ(term::read_file(d.at("lockfile.lck")), want);

  // A lock file that cannot be written: the report and number of umbrsetup.
  term::Dir e;
  ASSERT_EQ(mkdir(e.at("lockfile.lck").c_str(), 0755), 0);
  ctl::Result r = Ctl(e.path, {"lock"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "umbrctl: lockfile.lck: create: error 21 (Is a directory)\n");
}

TEST(CtlCheck, NamesEachPlantedFault) {
  term::Dir d;
  // A sound multinode board: a drop-file directory per node.
  ASSERT_EQ(mkdir(d.at("doors").c_str(), 0755), 0);
  for (const char *n : {"doors/0", "doors/1", "doors/2", "doors/3"}) ASSERT_EQ(mkdir(d.at(n).c_str(), 0755), 0);
  auto setup = [&] {
    ASSERT_EQ(Ctl(d.path, {"set", "0-3", "door-path=doors/{node}"}).status, 0);
    ASSERT_EQ(Ctl(d.path, {"set", "game", "stat-bar=no"}).status, 0);
    ASSERT_EQ(Ctl(d.path, {"set", "maint", "heal-everything=yes"}).status, 0);
    ASSERT_EQ(Ctl(d.path, {"lock"}).status, 0);
  };
  setup();
  ctl::Result r = Ctl(d.path, {"check"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");
  const std::size_t door_type = offsetof(TCONFIGREC, DOORTYPE), daemon = offsetof(TCONFIGREC, DAEMON),
                    wfc = offsetof(TCONFIGREC, WFC), bbs_name = offsetof(TCONFIGREC, BBSNAME),
                    door_path = offsetof(TCONFIGREC, PATH);
  const struct {
    const char *file;
    std::size_t off;
    std::string bytes;
    const char *line;
  } cases[] = {
      {"umbr1.dat", door_type, "\x07", "umbr1.dat: door-type: door type 7, outside 1 to 4\n"},
      {"umbr1.dat", door_type, std::string(1, '\0'), "umbr1.dat: door-type: door type 0, outside 1 to 4\n"},
      {"umbr2.dat", daemon, "\x02", "umbr2.dat: daemon: flag byte 2, not 0 or 1\n"},
      {"umbr2.dat", wfc, "\xff", "umbr2.dat: wfc: flag byte 255, not 0 or 1\n"},
      {"umbr3.dat", bbs_name, "\x29", "umbr3.dat: bbs-name: damaged length byte 41, past the field's maximum of 40\n"},
      {"umbr3.dat", door_path, "\x04/no/", "umbr3.dat: door-path: directory \"/no/\" does not exist\n"},
      {"setup.dat", 0, "\x03L:0", "setup.dat: bp-formula: \"L:0\": divides by zero\n"},
      {"setup.dat", 0, "\x03L;7", "setup.dat: bp-formula: \"L;7\": the game cannot read it"},
      {"setup.dat", 0, std::string(1, '\0'), "setup.dat: bp-formula: \"\": the game cannot read it"},
      {"setup.dat", 256, "\x03", "setup.dat: stat-bar: flag byte 3, not 0 or 1\n"},
      {"maint.dat", 0, "\x07", "maint.dat: heal-everything: flag byte 7, not 0 or 1\n"},
      {"lockfile.lck", 2, std::string(1, '\0'), "lockfile.lck: node 2: not marked, but umbr2.dat is there; umbrctl lock brings the table in step\n"},
      {"lockfile.lck", 9, "\x01", "lockfile.lck: node 9: marked, but umbr9.dat is missing"},
      {"lockfile.lck", 3, "\x02", "lockfile.lck: node 3: flag byte 2, not 0 or 1; umbrctl lock"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.line);
    std::string path = d.at(c.file), old = term::read_file(path);
    std::string bad = old;
    bad.replace(c.off, c.bytes.size(), c.bytes);
    term::write_file(path, bad);
    auto before = Snapshot(d.path);
    r = Ctl(d.path, {"check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_EQ(Snapshot(d.path), before);
    term::write_file(path, old);
  }
  // Files missing or short; a node file made by set: the lock is out of step.
  term::write_file(d.at("maint.dat"), "short");
  unlink(d.at("setup.dat").c_str());
  ASSERT_EQ(Ctl(d.path, {"set", "5", "door-path=doors"}).status, 0);
  r = Ctl(d.path, {"check", "--json"});
  EXPECT_EQ(r.status, 1);
  auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j.size(), 3u) << r.out;
  EXPECT_EQ(j[0]["file"], "setup.dat");
  EXPECT_EQ(j[0]["problem"], "missing");
  EXPECT_EQ(j[1]["problem"], "short, 5 of 514 bytes");
  EXPECT_EQ(j[2]["field"], "node 5");
}

// A row that tells a file's state still lines up under the node column.
TEST(CtlShow, NodeColumnFitsEveryRow) {
  term::Dir d;
  term::write_file(d.at("umbr5.dat"), term::DefaultRec());
  ctl::Result r = Ctl(d.path, {"show", "-32768,5"});
  EXPECT_EQ(r.out.rfind("node    sysop-name", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\n-32768  umbr-32768.dat: missing\n5       You  "), std::string::npos) << r.out;
}

// A name that would act on a terminal is listed quoted, its controls escaped.
TEST(CtlReset, ListsNamesSafely) {
  term::Dir d;
  term::write_file(d.at("a\x1b[2J.nws"), "x");
  term::write_file(d.at("b\x9b" "1m.nws"), "x");
  term::write_file(d.at("c\xc2\x9b" "1m.nws"), "x");
  term::write_file(d.at("plain.npl"), "x");
  ctl::Result r = Ctl(d.path, {"reset", "--dry-run"});
  EXPECT_EQ(r.status, 0);
  for (auto line : {"\"a\\x1B[2J.nws\"\n", "\"b\\x9B1m.nws\"\n", "\"c\\u009B1m.nws\"\n", "plain.npl\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
  EXPECT_EQ(r.out.size(), 55u) << r.out;  // those lines alone
  r = Ctl(d.path, {"reset", "--yes"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Snapshot(d.path).empty());  // kept in .umbrsetup
}

// The reading commands in an empty directory: every file shown missing,
// and still nothing there afterwards; -C works on another directory.
TEST(CtlShow, EmptyDirectoryStaysEmpty) {
  term::Dir d;
  ASSERT_EQ(mkdir(d.at("sub").c_str(), 0755), 0);
  for (auto args : std::vector<std::vector<std::string>>{
           {"-C", "sub", "show"}, {"-C", "sub", "show", "0-3", "--json"}, {"-C", "sub", "check"},
           {"-C", "sub", "export", "5"}, {"-C", "sub", "reset", "--dry-run"}, {"-C", "sub", "import", "--dry-run", "-"}}) {
    ctl::Result r = Ctl(d.path, args, "[node.1]\nbbs-name = \"x\"\n");
    EXPECT_EQ(r.err, args[2] == "reset" ? "umbrctl: no file to reset\n" : "") << args[2];
    EXPECT_TRUE(Snapshot(d.at("sub")).empty()) << args[2];
  }
  EXPECT_NE(Ctl(d.path, {"-C", "sub", "show"}).out.find("lock (lockfile.lck): missing\n"), std::string::npos);
  EXPECT_EQ(Ctl(d.path, {"-C", "sub", "export", "5"}).out,
            "# Umbravel configuration, written by umbrctl export; umbrctl import applies it.\n\n"
            "# game: setup.dat missing, not exported\n\n# maint: maint.dat missing, not exported\n\n"
            "# node.5: umbr5.dat missing, not exported\n");
  ASSERT_EQ(Ctl(d.path, {"-C", "sub", "set", "2", "delay=9"}).status, 0);
  EXPECT_EQ(Snapshot(d.at("sub")).size(), 1u);
  EXPECT_EQ(Snapshot(d.path).size(), 1u);  // only sub
}

// Each field's set lands on its own bytes of the record as the game lays
// it out (the packed records of mudvar.h), and on no other byte: a field
// at a wrong offset is invisible to get and to the export, which would
// read the same wrong bytes.
TEST(CtlSet, EveryFieldAtItsOwnBytes) {
  // Every byte 0xEE, so each change shows.
  const auto node = Change<TCONFIGREC>;
  const auto game = Change<TCFG3REC>;
  const auto maint = Change<TMAINTREC>;
  const std::vector<FieldCase> cases = {
      node("sysop-name=Ada", [](TCONFIGREC &c) { set_str(c.SYSOPNAME, "Ada"); }),
      node("bbs-name=Night Owl", [](TCONFIGREC &c) { set_str(c.BBSNAME, "Night Owl"); }),
      node("door-type=doorfile.sr", [](TCONFIGREC &c) { c.DOORTYPE = 2, c.WFC = 0; }),
      node("door-path=/srv/d", [](TCONFIGREC &c) { set_str(c.PATH, "/srv/d/"); }),
      node("multinode=yes", [](TCONFIGREC &c) { c.MULTINODE = 1; }),
      node("daemon=no", [](TCONFIGREC &c) { c.DAEMON = 0; }),
      node("time-limit=513", [](TCONFIGREC &c) { c.TIMEMAX = 513; }),
      node("sysop-keys=yes", [](TCONFIGREC &c) { c.SYSOPKEYS = 1; }),
      node("delay=4660", [](TCONFIGREC &c) { c.DELAY = 4660; }),
      node("com-port=/dev/ttyS7", [](TCONFIGREC &c) { set_str(c.COMPORT, "/dev/ttyS7"); }),
      node("alt-comm-io=no", [](TCONFIGREC &c) { c.ALTCOMMIO = 0; }),
      node("wfc=yes", [](TCONFIGREC &c) { c.WFC = 1; }),
      node("modem-answer=ATA1", [](TCONFIGREC &c) { set_str(c.ANSWER, "ATA1"); }),
      node("modem-init=ATZ2", [](TCONFIGREC &c) { set_str(c.INITS, "ATZ2"); }),
      node("reserved=0102", [](TCONFIGREC &c) { c.RESERVED[0] = 1, c.RESERVED[1] = 2; }),
      game("bp-formula=3:L", [](TCFG3REC &c) { set_str(c.BP, "3:L"); }),
      game("stat-bar=no", [](TCFG3REC &c) { c.STATBAR = 0; }),
      game("mana-recovery=11", [](TCFG3REC &c) { c.MANAREC[0] = 11; }),
      game("mana-recovery-temple=12", [](TCFG3REC &c) { c.MANAREC[1] = 12; }),
      game("mana-recovery-same-alignment=13", [](TCFG3REC &c) { c.MANAREC[2] = 13; }),
      game("mana-recovery-opposite-alignment=14", [](TCFG3REC &c) { c.MANAREC[3] = 14; }),
      game("mana-recovery-own-god=15", [](TCFG3REC &c) { c.MANAREC[4] = 15; }),
      game("hp-recovery=16", [](TCFG3REC &c) { c.HPREC = 16; }),
      game("reserved=01", [](TCFG3REC &c) {
        std::memset(c.RESERVED, 0, sizeof c.RESERVED);
        c.RESERVED[0] = 1;
      }),
      maint("heal-everything=no", [](TMAINTREC &c) { c.HEALALL = 0; }),
      maint("filler-1=17", [](TMAINTREC &c) { c.fill1 = 17; }),
      maint("filler-2=18", [](TMAINTREC &c) { c.fill2 = 18; }),
      maint("reserved=02", [](TMAINTREC &c) {
        std::memset(c.RESERVED, 0, sizeof c.RESERVED);
        c.RESERVED[0] = 2;
      }),
  };
  // Every field of umbrctl's table has its case here.
  std::set<std::string> named;
  for (auto &c : cases) named.insert(std::string(c.kind->what) + " " + std::string(c.assign).substr(0, std::string(c.assign).find('=')));
  for (auto *k : {&node_kind, &game_kind, &maint_kind})
    for (int i = 0; i < k->nfields; i++) EXPECT_TRUE(named.count(std::string(k->what) + " " + k->fields[i].name)) << k->fields[i].name;
  for (auto &c : cases) {
    SCOPED_TRACE(c.assign);
    term::Dir d;
    std::string bytes(c.size, '\xee');
    term::write_file(d.at(c.file), bytes);
    ctl::Result r = Ctl(d.path, {"set", c.target, c.assign});
    ASSERT_EQ(r.status, 0) << r.err;
    c.change(bytes);
    EXPECT_EQ(term::read_file(d.at(c.file)), bytes);
  }
}

// check names control bytes in texts and a door path outside ASCII, each
// with a code a script can rely on.
TEST(CtlCheck, OddTextsWithStableCodes) {
  term::Dir d;
  ASSERT_EQ(Ctl(d.path, {"set", "1", "door-type=local"}).status, 0);
  ASSERT_EQ(Ctl(d.path, {"set", "2", "door-path=/tmp"}).status, 0);
  ASSERT_EQ(Ctl(d.path, {"set", "3", "door-path=afile/"}).status, 0);  // through a file, which no open can
  term::write_file(d.at("afile"), "not a directory");
  ASSERT_EQ(Ctl(d.path, {"set", "game", "stat-bar=yes"}).status, 0);
  ASSERT_EQ(Ctl(d.path, {"set", "maint", "heal-everything=yes"}).status, 0);
  ASSERT_EQ(Ctl(d.path, {"lock"}).status, 0);
  std::string one = term::read_file(d.at("umbr1.dat")), two = term::read_file(d.at("umbr2.dat"));
  one.replace(offsetof(TCONFIGREC, BBSNAME), 4, "\x03" "a\x1b\x1b");      // bbs-name with two ESCs
  one.replace(offsetof(TCONFIGREC, PATH), 6, "\x05/d\x94r/");        // door-path with code page 437's ö
  two.replace(offsetof(TCONFIGREC, PATH), 6, "\x05/tm\x7f/");        // a DEL in a path that does not exist
  term::write_file(d.at("umbr1.dat"), one);
  term::write_file(d.at("umbr2.dat"), two);
  ctl::Result r = Ctl(d.path, {"check"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "umbr1.dat: bbs-name: 2 control bytes (27) in the text, which the game sends as it is\n"
            "umbr1.dat: door-path: not ASCII, which a path of the file system must be\n"
            "umbr2.dat: door-path: 1 control byte (127) in the text, which the game sends as it is\n"
            "umbr2.dat: door-path: directory \"/tm\\x7F/\" does not exist\n"
            "umbr3.dat: door-path: directory \"afile/\" is not a directory\n");
  r = Ctl(d.path, {"check", "--json"});
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> codes;
  for (auto &p : nlohmann::json::parse(r.out)) codes.push_back(p["file"].get<std::string>() + " " + p["code"].get<std::string>());
  EXPECT_EQ(codes, (std::vector<std::string>{"umbr1.dat control-bytes", "umbr1.dat door-path-not-ascii",
                                             "umbr2.dat control-bytes", "umbr2.dat door-path-missing",
                                             "umbr3.dat door-path-missing"}));
}

// show on a terminal cols wide: all it printed, and its lines, each checked
// to be no wider than the terminal.
static void ShowAt(const term::Dir &d, int cols, std::string &all, std::vector<std::string> &lines) {
  term::Options o;
  o.program = UMBRCTL_PATH;
  o.args = {"show"};
  o.dir = d.path;
  o.cols = cols;
  term::Session s(o);
  ASSERT_EQ(s.wait_exit(), 0);
  all = s.since(0);
  for (std::size_t at = 0; at < all.size();) {
    std::size_t end = all.find("\r\n", at);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(at, end - at);
    std::size_t w = 0;
    for (char c : line) w += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    EXPECT_LE(w, static_cast<std::size_t>(cols)) << line;
    lines.push_back(line);
    at = end + 2;
  }
}

// On a terminal show fits its width, 80 columns included: texts cut with
// a mark, or one block per node; in a pipe every text is whole.
TEST(CtlShow, FitsTheTerminal) {
  term::Dir d;
  const std::string name = "A very long BBS name that goes on and on";
  ASSERT_EQ(Ctl(d.path, {"set", "1-3", "bbs-name=" + name, "door-path=/srv/bbs/doors/node/path/x"}).status, 0);
  ASSERT_EQ(Ctl(d.path, {"set", "game", "bp-formula=" + std::string(200, '7') + ":L"}).status, 0);
  for (int cols : {80, 120, 60}) {
    SCOPED_TRACE(cols);
    std::string all;
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(ShowAt(d, cols, all, lines));
    EXPECT_GT(lines.size(), 10u);
    EXPECT_NE(all.find("\xe2\x80\xa6"), std::string::npos) << all;  // the mark
    if (cols == 120) {  // the table, the names cut
      EXPECT_EQ(all.rfind("node  sysop-name", 0), 0u) << all;
      EXPECT_EQ(all.find(name), std::string::npos) << all;
    } else {  // a block per node, where the names fit whole
      EXPECT_NE(all.find("node 2 (umbr2.dat)\r\n  sysop-name  You\r\n  bbs-name    " + name + "\r\n"), std::string::npos)
          << all;
    }
  }
  ctl::Result r = Ctl(d.path, {"show"});
  EXPECT_NE(r.out.find(name), std::string::npos);
  EXPECT_NE(r.out.find(std::string(200, '7') + ":L\n"), std::string::npos);
  EXPECT_EQ(r.out.find("\xe2\x80\xa6"), std::string::npos);
}

// Below the width of a name and its value, each field takes two lines:
// its name, then its value. No line is longer than the terminal, and a
// number that fits is never given up for the mark.
TEST(CtlShow, NarrowTerminals) {
  term::Dir d;
  ASSERT_EQ(Ctl(d.path, {"set", "1-3", "time-limit=65535", "delay=4321", "bbs-name=" + std::string(40, 'B')}).status, 0);
  ASSERT_EQ(Ctl(d.path, {"set", "game", "mana-recovery-opposite-alignment=255", "hp-recovery=17"}).status, 0);
  ASSERT_EQ(Ctl(d.path, {"lock"}).status, 0);
  for (int cols : {20, 36, 37, 80}) {
    SCOPED_TRACE(cols);
    std::string all;
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(ShowAt(d, cols, all, lines));
    std::map<std::string, int> whole;  // each number as the last word of a line
    for (const std::string &line : lines) whole[line.substr(line.rfind(' ') + 1)]++;
    EXPECT_EQ(whole["65535"], 3) << all;
    EXPECT_EQ(whole["4321"], 3) << all;
    EXPECT_EQ(whole["255"], 1) << all;
    EXPECT_EQ(whole["17"], 1) << all;
    EXPECT_EQ(whole["1-3"], 1) << all;  // the nodes the lock table marks
    if (cols < 80) {
      EXPECT_NE(all.find("\xe2\x80\xa6"), std::string::npos) << all;  // the BBS names cut
    }
  }
}

// A write command says what it did where a person watches (a terminal, or
// -v), and stays silent in a script; a dry run always says something, its
// nodes in numeric order.
TEST(CtlSet, SummaryLine) {
  term::Dir d;
  ctl::Result r = Ctl(d.path, {"set", "1-3", "daemon=yes"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  r = Ctl(d.path, {"-v", "set", "1-5", "daemon=yes"});
  EXPECT_EQ(r.err, "umbrctl: 2 files written (2 created), 3 left as they were\n");
  r = Ctl(d.path, {"-v", "import", "-"}, "[node.10]\ndaemon = true\n[node.2]\ndaemon = false\n");
  EXPECT_EQ(r.err, "umbrctl: 2 files written (1 created)\n");
  {
    term::Options o;
    o.program = UMBRCTL_PATH;
    o.args = {"set", "1-6", "daemon=no"};
    o.dir = d.path;
    term::Session s(o);
    ASSERT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(s.since(0), "umbrctl: 5 files written (1 created), 1 left as it was\r\n");  // node 2 was no
  }
  r = Ctl(d.path, {"import", "--dry-run", "-"}, "[node.10]\ndaemon = false\n[node.2]\ndaemon = true\n[node.7]\n");
  EXPECT_EQ(r.out, "umbr2.dat: daemon: \"no\" -> \"yes\"\numbr7.dat: missing, written with the defaults\n"
                   "umbr10.dat: daemon: \"yes\" -> \"no\"\n");
  r = Ctl(d.path, {"import", "--dry-run", "-"}, "[node.2]\ndaemon = false\n");
  EXPECT_EQ(r.out, "no change\n");
}

// Help is wrapped at 80 columns, the long lists of fields included.
TEST(CtlHelp, WrappedAt80Columns) {
  term::Dir d;
  for (std::string c : {"", "show", "get", "set", "copy", "check", "export", "import", "lock", "reset"}) {
    std::vector<std::string> args = {"--help"};
    if (!c.empty()) args.insert(args.begin(), c);
    ctl::Result r = Ctl(d.path, args);
    EXPECT_EQ(r.status, 0) << c;
    std::size_t at = 0, lines = 0;
    for (std::size_t end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1, lines++)
      EXPECT_LE(end - at, 80u) << c << ": " << r.out.substr(at, end - at);
    EXPECT_GT(lines, 5u) << c;
  }
  EXPECT_NE(Ctl(d.path, {"set", "--help"}).out.find("\nmana-recovery-same-alignment, "), std::string::npos);
}

// A node number with leading zeros is that number in decimal, in every
// command that takes one: 010 is node 10, never 8.
TEST(CtlNodes, LeadingZerosAreDecimal) {
  term::Dir d;
  ASSERT_EQ(Ctl(d.path, {"set", "010", "bbs-name=Ten"}).status, 0);
  EXPECT_TRUE(term::exists(d.at("umbr10.dat")));
  EXPECT_FALSE(term::exists(d.at("umbr8.dat")));
  ASSERT_EQ(Ctl(d.path, {"set", "01-03,0004", "sysop-name=Ada"}).status, 0);
  for (const char *f : {"umbr1.dat", "umbr2.dat", "umbr3.dat", "umbr4.dat"}) EXPECT_TRUE(term::exists(d.at(f))) << f;
  ASSERT_EQ(Ctl(d.path, {"copy", "0010", "05"}).status, 0);
  EXPECT_EQ(term::read_file(d.at("umbr5.dat")), term::read_file(d.at("umbr10.dat")));
  EXPECT_EQ(Ctl(d.path, {"get", "005", "bbs-name"}).out, "Ten\n");
  EXPECT_EQ(Ctl(d.path, {"show", "05"}).out, Ctl(d.path, {"show", "5"}).out);
  EXPECT_EQ(Ctl(d.path, {"export", "-005"}).status, 0);
  EXPECT_EQ(Ctl(d.path, {"export", "05"}).out, Ctl(d.path, {"export", "5"}).out);
  ctl::Result r = Ctl(d.path, {"import", "-"}, "[node.007]\nbbs-name = \"Seven\"\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Ctl(d.path, {"get", "7", "bbs-name"}).out, "Seven\n");
  EXPECT_FALSE(term::exists(d.at("umbr007.dat")));
}

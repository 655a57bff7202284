// A multinode board from the command line: {node} gives each node its own
// text through set and copy, and check finds nodes that share one drop
// file's directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ctlrun.h"
#include "fixtures.h"

using ctl::Ctl;

namespace {

// A text field as it lies in a node record: its length byte, then the text.
std::string Text(const std::string &s) { return std::string(1, static_cast<char>(s.size())) + s; }

std::string Node(const term::Dir &d, int n) { return term::read_file(d.at("umbr" + std::to_string(n) + ".dat")); }

}  // namespace

TEST(CtlMultinode, SetGivesEachNodeItsOwnText) {
  term::Dir d;
  ctl::Result r = Ctl(d.path, {"set", "-3,1-2,10", "door-path=/srv/bbs/node{node}",
                               "bbs-name=Night Owl, line {node}", "sysop-name={{node}} {Node} {node {node}{node}"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (int n : {-3, 1, 2, 10}) {
    SCOPED_TRACE(n);
    std::string s = std::to_string(n), want = term::DefaultRec();
    std::string bbs = "Night Owl, line " + s;
    want.replace(22, bbs.size() + 1, Text(bbs));
    std::string sysop = "{" + s + "} {Node} {node " + s + s;  // only the exact text goes
    want.replace(63, sysop.size() + 1, Text(sysop));
    std::string path = "/srv/bbs/node" + s + "/";  // the closing "/" as usual
    want.replace(100, path.size() + 1, Text(path));
    EXPECT_EQ(Node(d, n), want);
  }
  EXPECT_FALSE(term::exists(d.at("umbr0.dat")));
  // import stores a text as written
  r = Ctl(d.path, {"import", "-"}, "[node.1]\ndoor-path = \"/srv/bbs/node{node}/\"\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Ctl(d.path, {"get", "1", "door-path"}).out, "/srv/bbs/node{node}/\n");
}

// The copy first, then the values given, each node's own; the source stays.
TEST(CtlMultinode, CopyTakesValuesOnTop) {
  term::Dir d;
  std::string src = term::DefaultRec();
  src[145] = 1;    // daemon
  src[189] = 60;   // time limit
  src[192] = 'R';  // reserved
  term::write_file(d.at("umbr1.dat"), src);
  std::string longer(250, 'L');
  term::write_file(d.at("umbr3.dat"), longer);
  ctl::Result r = Ctl(d.path, {"copy", "1", "2-3,32", "door-path=/srv/bbs/node{node}/", "delay=5"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Node(d, 1), src);
  for (int n : {2, 3, 32}) {
    SCOPED_TRACE(n);
    std::string path = "/srv/bbs/node" + std::to_string(n) + "/", want = src;
    want.replace(100, path.size() + 1, Text(path));
    want[142] = 5;
    if (n == 3) want += longer.substr(194);  // a longer file keeps its tail
    EXPECT_EQ(Node(d, n), want);
  }
}

// Nodes 1 to 3 of a board, each case on a fresh directory: the door types,
// paths and multinode switches set, and the lines check prints beyond a
// clean directory's.
TEST(CtlMultinode, CheckFindsASharedDropFileDirectory) {
  const std::string share = "; each multinode node needs its own\n";
  const struct {
    std::vector<std::vector<std::string>> sets;
    std::string out;
  } cases[] = {
      // silent: a directory per node, or nothing that shares a drop file
      {{{"1-3", "door-path=doors/{node}"}}, ""},
      {{{"1-3", "door-path=doors/1", "multinode=no"}}, ""},
      {{{"1-3", "door-path=doors/1"}, {"2", "door-type=doorfile.sr"}, {"3", "door-type=local"}}, ""},
      {{{"1-3", "door-path=doors/1", "door-type=local"}}, ""},
      {{{"1-3", "door-path=doors/1", "door-type=internal"}}, ""},
      {{{"1-3", "door-path=gone{node}"}},
       "umbr1.dat: door-path: directory \"gone1/\" does not exist\n"
       "umbr2.dat: door-path: directory \"gone2/\" does not exist\n"
       "umbr3.dat: door-path: directory \"gone3/\" does not exist\n"},
      // one directory for a type, however it is written
      {{{"1-3", "door-path=doors/{node}"}, {"3", "door-path=doors/1"}},
       "umbr1.dat: door-path: nodes 1,3 share the DOOR.SYS directory \"doors/1/\"" + share},
      {{{"1-3", "door-path=doors/1", "door-type=doorfile.sr"}, {"1", "multinode=no"}},
       "umbr2.dat: door-path: nodes 2-3 share the DOORFILE.SR directory \"doors/1/\"" + share},
      {{{"1-3", "door-path=doors/{node}"}, {"2", "door-path=alias"}, {"3", "door-path=doors/../doors/1//"}},
       "umbr1.dat: door-path: nodes 1-3 share the DOOR.SYS directory \"doors/1/\" (also named \"alias/\", "
       "\"doors/../doors/1//\")" + share},
      {{{"1-3", "door-path=doors/{node}"}, {"1-2", "door-path=gone"}, {"3", "door-path=gone//"}},
       "umbr1.dat: door-path: directory \"gone/\" does not exist\n"
       "umbr2.dat: door-path: directory \"gone/\" does not exist\n"
       "umbr3.dat: door-path: directory \"gone//\" does not exist\n"
       "umbr1.dat: door-path: nodes 1-3 share the DOOR.SYS directory \"gone/\" (also named \"gone//\")" + share},
      // a missing directory by its text: a link's name is another text
      {{{"1-3", "door-path=doors/{node}"}, {"1", "door-path=gone"}, {"2", "door-path=./gone"}},
       "umbr1.dat: door-path: directory \"gone/\" does not exist\n"
       "umbr2.dat: door-path: directory \"./gone/\" does not exist\n"},
  };
  for (auto &c : cases) {
    std::string trace;
    for (auto &s : c.sets)
      for (auto &a : s) trace += a + " ";
    SCOPED_TRACE(trace);
    term::Dir d;
    ASSERT_EQ(mkdir(d.at("doors").c_str(), 0755), 0);
    for (const char *n : {"doors/1", "doors/2", "doors/3"}) ASSERT_EQ(mkdir(d.at(n).c_str(), 0755), 0);
    ASSERT_EQ(symlink("doors/1", d.at("alias").c_str()), 0);
    ASSERT_EQ(Ctl(d.path, {"set", "game", "stat-bar=no"}).status, 0);
    ASSERT_EQ(Ctl(d.path, {"set", "maint", "heal-everything=yes"}).status, 0);
    for (auto s : c.sets) {
      s.insert(s.begin(), "set");
      ASSERT_EQ(Ctl(d.path, s).status, 0);
    }
    ASSERT_EQ(Ctl(d.path, {"lock"}).status, 0);
    auto before = ctl::Snapshot(d.path);
    ctl::Result r = Ctl(d.path, {"check"});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.out.empty() ? 0 : 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ctl::Snapshot(d.path), before);
  }
}

// The 32-node board of the manual in one command, found sound by check;
// one copy without a directory of its own is found at once.
TEST(CtlMultinode, BoardOfThirtyTwoNodes) {
  term::Dir d;
  ASSERT_EQ(mkdir(d.at("bbs").c_str(), 0755), 0);
  for (int n = 1; n <= 32; n++) ASSERT_EQ(mkdir(d.at("bbs/node" + std::to_string(n)).c_str(), 0755), 0);
  std::string bbs = "bbs";  // relative, so that it fits wherever the directory lies
  ASSERT_EQ(Ctl(d.path, {"set", "1", "bbs-name=Night Owl BBS", "door-type=door.sys"}).status, 0);
  ASSERT_EQ(Ctl(d.path, {"copy", "1", "1-32", "door-path=" + bbs + "/node{node}/"}).status, 0);
  ASSERT_EQ(Ctl(d.path, {"set", "game", "stat-bar=no"}).status, 0);
  ASSERT_EQ(Ctl(d.path, {"set", "maint", "heal-everything=yes"}).status, 0);
  ASSERT_EQ(Ctl(d.path, {"lock"}).status, 0);
  ctl::Result r = Ctl(d.path, {"check"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Ctl(d.path, {"get", "17", "door-path"}).out, bbs + "/node17/\n");
  ASSERT_EQ(Ctl(d.path, {"copy", "7", "31"}).status, 0);
  r = Ctl(d.path, {"check"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "umbr7.dat: door-path: nodes 7,31 share the DOOR.SYS directory \"" + bbs + "/node7/\"" +
                       "; each multinode node needs its own\n");
}

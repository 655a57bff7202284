// A multinode board from the command line: {node} gives each node its own
// text through set and copy, and check finds nodes that share one drop
// file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "ctl.h"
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
    want.replace(offsetof(TCONFIGREC, BBSNAME), bbs.size() + 1, Text(bbs));
    std::string sysop = "{" + s + "} {Node} {node " + s + s;  // only the exact text goes
    want.replace(offsetof(TCONFIGREC, SYSOPNAME), sysop.size() + 1, Text(sysop));
    std::string path = "/srv/bbs/node" + s + "/";  // the closing "/" as usual
    want.replace(offsetof(TCONFIGREC, PATH), path.size() + 1, Text(path));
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
  src[offsetof(TCONFIGREC, DAEMON)] = 1;    // daemon
  src[offsetof(TCONFIGREC, TIMEMAX)] = 60;   // time limit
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
    want.replace(offsetof(TCONFIGREC, PATH), path.size() + 1, Text(path));
    want[offsetof(TCONFIGREC, DELAY)] = 5;
    if (n == 3) want += longer.substr(sizeof(TCONFIGREC));  // a longer file keeps its tail
    EXPECT_EQ(Node(d, n), want);
  }
}

// The drop file as the game finds it: the door path with DOOR.SYS (type 1)
// or DOORFILE.SR (type 2) put straight after it. Each case is a fresh
// data directory holding doors/1/, srv/a/, link (to doors/1) and the file
// plain; its nodes are 1, 2, ... in order, and "@" in a path stands for
// the directory's own absolute name. groups: exactly the nodes check
// reports as sharing one drop file, a line per group; every node outside
// them stays silent. noslash and missing: the nodes flagged so.
TEST(CtlMultinode, CheckComparesDropFiles) {
  struct Node {
    int type;
    std::string path;
    bool multinode = true;
  };
  const struct {
    const char *what;
    std::vector<Node> nodes;
    std::set<std::string> groups;
    std::string noslash, missing;
    std::string text = "";  // when given, the whole of check's plain output
  } cases[] = {
      {"an empty path is the data directory, not the root",
       {{1, ""}, {1, "/"}, {1, "./"}},
       {"1,3"},
       "",
       "",
       "umbr1.dat: door-path: nodes 1,3 share the drop file \"DOOR.SYS\" (also named \"./DOOR.SYS\"); "
       "each multinode node needs its own\n"},
      {"without its closing slash the name runs on from the last word",
       {{1, "."}, {1, "a"}, {1, "./."}, {1, ""}},
       {"1,3"},
       "1-3",
       ""},
      {"srv/a against srv/a/ and srv/",
       {{1, "srv/a"}, {1, "srv/a/"}, {1, "srv/"}, {1, "srv/b"}, {1, "srv//a"}},
       {"1,5"},
       "1,4-5",
       "",
       "umbr1.dat: door-path: \"srv/a\" does not end in \"/\", so the drop file is \"srv/aDOOR.SYS\"\n"
       "umbr4.dat: door-path: \"srv/b\" does not end in \"/\", so the drop file is \"srv/bDOOR.SYS\"\n"
       "umbr5.dat: door-path: \"srv//a\" does not end in \"/\", so the drop file is \"srv//aDOOR.SYS\"\n"
       "umbr1.dat: door-path: nodes 1,5 share the drop file \"srv/aDOOR.SYS\" (also named \"srv//aDOOR.SYS\"); "
       "each multinode node needs its own\n"},
      {"a symbolic link is seen through", {{1, "link/"}, {1, "doors/1/"}, {1, "link"}, {1, "@/link/"}}, {"1-2,4"}, "3", ""},
      {"dot-dot is seen through",
       {{1, "doors/../doors/1/"}, {1, "doors/1/"}, {1, "srv/a/../"}, {1, "srv/"}, {1, "doors/1/.."}},
       {"1-2", "3-4"},
       "5",
       ""},
      {"a missing directory by its text",
       {{1, "gone/"}, {1, "gone//"}, {1, "./gone/"}, {1, "gone/x"}, {1, "plain/"}, {1, "plain"}},
       {"1-3"},
       "4,6",
       "1-5"},
      {"types 1 and 2 mixed, one not multinode, types 3 and 4",
       {{1, "doors/1/"}, {2, "doors/1/"}, {2, "doors/1//"}, {1, "doors/1/", false}, {3, "doors/1/"}, {4, "x"}, {3, "y"}},
       {"2-3"},
       "",
       ""},
      {"none multinode", {{1, "doors/1/", false}, {1, "doors/1/", false}, {2, "nowhere/x", false}}, {}, "3", "3"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.what);
    term::Dir d;
    for (const char *dir : {"doors", "doors/1", "srv", "srv/a"}) ASSERT_EQ(mkdir(d.at(dir).c_str(), 0755), 0);
    ASSERT_EQ(symlink("doors/1", d.at("link").c_str()), 0);
    term::write_file(d.at("plain"), "x");
    std::string toml = "[game]\nstat-bar = false\n[maint]\nheal-everything = true\n";
    for (std::size_t i = 0; i < c.nodes.size(); i++)
      toml += "[node." + std::to_string(i + 1) + "]\ndoor-type = " + std::to_string(c.nodes[i].type) +
              "\nmultinode = " + (c.nodes[i].multinode ? "true" : "false") + "\ndoor-path = \"" +
              (c.nodes[i].path[0] == '@' ? d.path + c.nodes[i].path.substr(1) : c.nodes[i].path) + "\"\n";
    ASSERT_EQ(Ctl(d.path, {"import", "-"}, toml).status, 0);
    ASSERT_EQ(Ctl(d.path, {"lock"}).status, 0);
    auto before = ctl::Snapshot(d.path);
    ctl::Result r = Ctl(d.path, {"check", "--json"});
    std::set<std::string> groups;
    std::map<std::string, std::vector<int>> flagged = {{"door-path-no-slash", {}}, {"door-path-missing", {}}};
    for (auto &p : nlohmann::json::parse(r.out)) {
      std::string code = p["code"], what = p["problem"], file = p["file"];
      if (code == "door-path-shared") groups.insert(what.substr(6, what.find(" share ") - 6));
      else flagged[code].push_back(std::stoi(file.substr(4)));
    }
    EXPECT_EQ(flagged.size(), 2u) << r.out;  // nothing else
    EXPECT_EQ(groups, c.groups) << r.out;
    EXPECT_EQ(ranges(flagged["door-path-no-slash"]), c.noslash.empty() ? "none" : c.noslash) << r.out;
    EXPECT_EQ(ranges(flagged["door-path-missing"]), c.missing.empty() ? "none" : c.missing) << r.out;
    bool found = !c.groups.empty() || !c.noslash.empty() || !c.missing.empty();
    EXPECT_EQ(r.status, found ? 1 : 0);
    if (!c.text.empty()) {
      EXPECT_EQ(Ctl(d.path, {"check"}).out, c.text);
    }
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
  EXPECT_EQ(r.out, "umbr7.dat: door-path: nodes 7,31 share the drop file \"" + bbs + "/node7/DOOR.SYS\"" +
                       "; each multinode node needs its own\n");
}

// check: what the game would trip over, one line per problem. It reads and
// opens, never writes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "ctl.h"
#include "doordir.h"
#include "locktable.h"
#include "mudvar.h"

namespace {

// CODE names the kind of problem for scripts; it stays as it is when the
// wording changes.
struct PROBLEM {
  std::string FILE, FIELD, WHAT;
  std::string CODE;
};

// The form the game reads: FIRST:SECOND, each a number, L (the user's
// level), cL or Lc (a constant times the level); SECOND not 0.
bool TERM(std::string_view t, bool &zero) {
  std::string_view num = t;
  bool level = !t.empty() && (t.front() == 'L' || t.back() == 'L');
  if (level) num = t.front() == 'L' ? t.substr(1) : t.substr(0, t.size() - 1);
  if ((!level && num.empty()) || num.size() > 9) return false;
  for (char c : num)
    if (c < '0' || c > '9') return false;
  zero = !num.empty() && num.find_first_not_of('0') == std::string_view::npos;
  return true;
}

std::string FORMULA(std::string_view bp, std::string &code) {
  std::size_t colon = bp.find(':');
  bool z1, z2;
  if (colon == std::string_view::npos || !TERM(bp.substr(0, colon), z1) || !TERM(bp.substr(colon + 1), z2))
    return code = "bp-formula-form", QUOTE(TOUTF8(bp)) + ": the game cannot read it (FIRST:SECOND, each a number, L, cL or Lc)";
  if (z2) return code = "bp-formula-zero", QUOTE(TOUTF8(bp)) + ": divides by zero";
  return {};
}

void RECORD(std::vector<PROBLEM> &p, const std::string &file, const RECKIND &k, const uint8_t *r) {
  for (int i = 0; i < k.NF; i++)
    for (auto &o : ODDITIES(k.F[i], r)) p.push_back({file, k.F[i].NAME, o.WHAT, o.CODE});
}

// A node of door type 1 or 2 has its drop file, DOOR.SYS or DOORFILE.SR,
// written afresh for each call, and the game finds it by putting the name
// straight after the door path: "/srv/a/" gives /srv/a/DOOR.SYS, "/srv/a"
// /srv/aDOOR.SYS. Its directory is the text up to and including the last
// "/"; with no "/" it is the data directory, where the game runs.
struct DROP {
  int NODE;
  std::string DIR;   // "" for the data directory
  std::string NAME;  // the file's name in DIR
};

DROP DROPOF(int node, const std::string &path, const char *dropname) {
  std::size_t slash = path.rfind('/'), cut = slash == std::string::npos ? 0 : slash + 1;
  return {node, path.substr(0, cut), path.substr(cut) + dropname};
}

// The directory as the file system is asked for it.
std::string DIRNAME(const DROP &d) { return d.DIR.empty() ? "." : d.DIR; }

// A missing directory's text from the root, its "." steps and doubled "/"s
// taken out, so that "gone/" and "./gone//" are one; ".." stays, since only
// the directories on the way could say where it leads.
std::string RESOLVED(const std::string &dir, const std::string &here) {
  std::string full = dir.empty() || dir[0] != '/' ? here + "/" + dir : dir, out;
  for (std::size_t i = 0; i < full.size();) {
    std::size_t j = std::min(full.find('/', i), full.size());
    std::string_view step = std::string_view(full).substr(i, j - i);
    if (!step.empty() && step != ".") out += "/" + std::string(step);
    i = j + 1;
  }
  return out + "/";
}

// Multinode nodes whose drop files are one file, one line for each group at
// its first node. An existing directory is compared by device and inode, so
// that a link or a ".." does not hide it; a missing one by its text.
void SHAREDDROP(std::vector<PROBLEM> &p, const std::vector<DROP> &drops) {
  char buf[4096];
  std::string here = getcwd(buf, sizeof buf) ? buf : ".";
  std::vector<std::string> key;
  std::map<std::string, std::vector<std::size_t>> same;
  for (const DROP &d : drops) {
    struct stat st;
    if (FDIREXISTS(DIRNAME(d), st))
      key.push_back("inode " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + d.NAME);
    else
      key.push_back("text " + RESOLVED(d.DIR, here) + d.NAME);
    same[key.back()].push_back(key.size() - 1);
  }
  for (std::size_t i = 0; i < drops.size(); i++) {
    const std::vector<std::size_t> &g = same[key[i]];
    if (g.size() < 2 || g.front() != i) continue;
    std::vector<int> nodes;
    std::set<std::string> seen = {drops[i].DIR + drops[i].NAME};
    std::string also;
    for (std::size_t j : g) {
      nodes.push_back(drops[j].NODE);
      if (seen.insert(drops[j].DIR + drops[j].NAME).second) also += ", " + QUOTE(TOUTF8(drops[j].DIR + drops[j].NAME));
    }
    p.push_back({NODENAME(drops[i].NODE), "door-path",
                 "nodes " + RANGES(nodes) + " share the drop file " + QUOTE(TOUTF8(drops[i].DIR + drops[i].NAME)) +
                     (also.empty() ? "" : " (also named " + also.substr(2) + ")") +
                     "; each multinode node needs its own",
                 "door-path-shared"});
  }
}

}  // namespace

int CMD_CHECK(std::string &out, bool json) {
  std::vector<PROBLEM> p;
  bool fileerr = false;  // a file error outranks a finding
  auto file = [&](const char *name, LOADED l, std::size_t n) {
    static const char *const CODES[] = {"", "file-missing", "file-short", "file-unreadable"};
    if (l.ST != ST_OK) p.push_back({name, "file", STATETEXT(l, n), CODES[static_cast<int>(l.ST)]});
    fileerr |= l.ST == ST_BAD;
    return l.ST == ST_OK;
  };

  TCFG3REC g;
  if (file(GAMEKIND.FILE, READREC(GAMEKIND.FILE, &g, sizeof g), sizeof g)) {
    RECORD(p, GAMEKIND.FILE, GAMEKIND, reinterpret_cast<uint8_t *>(&g));
    std::string code, why = FORMULA(STR(g.BP), code);
    if (!why.empty()) p.push_back({GAMEKIND.FILE, "bp-formula", why, code});
  }
  TMAINTREC m;
  if (file(MAINTKIND.FILE, READREC(MAINTKIND.FILE, &m, sizeof m), sizeof m))
    RECORD(p, MAINTKIND.FILE, MAINTKIND, reinterpret_cast<uint8_t *>(&m));

  std::vector<DROP> drops;
  std::vector<int> nodes;
  fileerr |= !ALLNODES(nodes);
  for (int n : nodes) {
    std::string name = NODENAME(n);
    TCONFIGREC c;
    if (!file(name.c_str(), READREC(name.c_str(), &c, sizeof c), sizeof c)) continue;
    RECORD(p, name, NODEKIND, reinterpret_cast<uint8_t *>(&c));
    if (const char *dropname = DOORDROPFILE(c.DOORTYPE)) {
      // A path outside ASCII is told by RECORD, and looked up all the same.
      std::string path(STR(c.PATH));
      DROP d = DROPOF(n, path, dropname);
      if (!FDIREXISTS(DIRNAME(d)))
        p.push_back({name, "door-path", "directory " + QUOTE(TOUTF8(DIRNAME(d))) + " does not exist", "door-path-missing"});
      // An empty path is the data directory; any other wants its closing
      // "/", or the drop file's name runs on from the last word.
      if (!path.empty() && path.back() != '/')
        p.push_back({name, "door-path",
                     QUOTE(TOUTF8(path)) + " does not end in \"/\", so the drop file is " + QUOTE(TOUTF8(d.DIR + d.NAME)),
                     "door-path-no-slash"});
      if (c.MULTINODE) drops.push_back(d);
    }
  }
  SHAREDDROP(p, drops);

  // The table as the rebuild would write it, node by node.
  TLOCKFILE t;
  LOADED lt = READREC(LOCKNAME, &t, sizeof t);
  if (lt.ST == ST_MISSING) p.push_back({LOCKNAME, "file", "missing; umbrctl lock writes it", "file-missing"});
  else if (file(LOCKNAME, lt, sizeof t)) {
    const std::string fix = "; umbrctl lock brings the table in step";
    for (int n = 0; n < LOCKNODES; n++) {
      uint8_t present;
      LOCKFAULT f;
      if (LOCKPROBE(n, present, f) != 0) present = 1;  // it opened
      uint8_t b = t.LOCKED[n];
      std::string node = "node " + std::to_string(n);
      if (present && !b) p.push_back({LOCKNAME, node, "not marked, but " + NODENAME(n) + " is there" + fix, "lock-unmarked"});
      else if (!present && b)
        p.push_back({LOCKNAME, node, "marked, but " + NODENAME(n) + " is missing or does not open for reading and writing" + fix,
                     "lock-marked"});
      else if (b > 1) p.push_back({LOCKNAME, node, "flag byte " + std::to_string(b) + ", not 0 or 1" + fix, "flag-byte"});
    }
  }

  if (json) {
    nlohmann::ordered_json j = nlohmann::ordered_json::array();
    for (auto &x : p) j.push_back({{"file", x.FILE}, {"field", x.FIELD}, {"code", x.CODE}, {"problem", x.WHAT}});
    out += j.dump(2) + "\n";
  } else {
    for (auto &x : p) out += x.FILE + ": " + x.FIELD + ": " + x.WHAT + "\n";
  }
  return fileerr ? EXIT_FILE : p.empty() ? EXIT_OK : EXIT_FOUND;
}

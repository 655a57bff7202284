// check: what the game would trip over, one line per problem. It reads and
// opens, never writes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "ctl.h"
#include "doordir.h"
#include "locktable.h"
#include "mudvar.h"

namespace {

// The code names the kind of problem for scripts; it stays as it is when the
// wording changes.
struct problem {
  std::string file, field, what;
  std::string code;
};

// The form the game reads: FIRST:SECOND, each a number, L (the user's
// level), cL or Lc (a constant times the level); SECOND not 0.
bool term(std::string_view t, bool &zero) {
  std::string_view num = t;
  bool level = !t.empty() && (t.front() == 'L' || t.back() == 'L');
  if (level) num = t.front() == 'L' ? t.substr(1) : t.substr(0, t.size() - 1);
  if ((!level && num.empty()) || num.size() > 9) return false;
  for (char c : num)
    if (c < '0' || c > '9') return false;
  zero = !num.empty() && num.find_first_not_of('0') == std::string_view::npos;
  return true;
}

std::string formula(std::string_view bp, std::string &code) {
  std::size_t colon = bp.find(':');
  bool z1, z2;
  if (colon == std::string_view::npos || !term(bp.substr(0, colon), z1) || !term(bp.substr(colon + 1), z2))
    return code = "bp-formula-form", quote(to_utf8(bp, false)) + ": the game cannot read it (FIRST:SECOND, each a number, L, cL or Lc)";
  if (z2) return code = "bp-formula-zero", quote(to_utf8(bp, false)) + ": divides by zero";
  return {};
}

void record(std::vector<problem> &p, const std::string &file, const rec_kind &k, const uint8_t *r) {
  for (int i = 0; i < k.nfields; i++)
    for (auto &o : oddities(k.fields[i], r)) p.push_back({file, k.fields[i].name, o.what, o.code});
}

// A node of door type 1 or 2 has its drop file, DOOR.SYS or DOORFILE.SR,
// written afresh for each call, and the game finds it by putting the name
// straight after the door path: "/srv/a/" gives /srv/a/DOOR.SYS, "/srv/a"
// /srv/aDOOR.SYS. Its directory is the text up to and including the last
// "/"; with no "/" it is the data directory, where the game runs.
struct drop {
  int node;
  std::string dir;   // "" for the data directory
  std::string name;  // the file's name in dir
};

drop drop_of(int node, const std::string &path, const char *dropname) {
  std::size_t slash = path.rfind('/'), cut = slash == std::string::npos ? 0 : slash + 1;
  return {node, path.substr(0, cut), path.substr(cut) + dropname};
}

// The directory as the file system is asked for it.
std::string dir_name(const drop &d) { return d.dir.empty() ? "." : d.dir; }

// A missing directory's text from the root, its "." steps and doubled "/"s
// taken out, so that "gone/" and "./gone//" are one; ".." stays, since only
// the directories on the way could say where it leads.
std::string resolved(const std::string &dir, const std::string &here) {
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
void shared_drop(std::vector<problem> &p, const std::vector<drop> &drops) {
  char buf[4096];
  std::string here = getcwd(buf, sizeof buf) ? buf : ".";
  std::vector<std::string> key;
  std::map<std::string, std::vector<std::size_t>> same;
  for (const drop &d : drops) {
    struct stat st;
    if (FDIREXISTS(dir_name(d), st))
      key.push_back("inode " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + d.name);
    else
      key.push_back("text " + resolved(d.dir, here) + d.name);
    same[key.back()].push_back(key.size() - 1);
  }
  for (std::size_t i = 0; i < drops.size(); i++) {
    const std::vector<std::size_t> &g = same[key[i]];
    if (g.size() < 2 || g.front() != i) continue;
    std::vector<int> nodes;
    std::set<std::string> seen = {drops[i].dir + drops[i].name};
    std::string also;
    for (std::size_t j : g) {
      nodes.push_back(drops[j].node);
      if (seen.insert(drops[j].dir + drops[j].name).second) also += ", " + quote(to_utf8(drops[j].dir + drops[j].name, false));
    }
    p.push_back({node_name(drops[i].node), "door-path",
                 "nodes " + ranges(nodes) + " share the drop file " + quote(to_utf8(drops[i].dir + drops[i].name, false)) +
                     (also.empty() ? "" : " (also named " + also.substr(2) + ")") +
                     "; each multinode node needs its own",
                 "door-path-shared"});
  }
}

// Why the game's open finds no directory where FDIREXISTS found none:
// a file stands at that name or on the way to it (ENOTDIR), or nothing does.
std::string no_dir(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  struct stat st;
  bool file = dir.find('\0') == std::string::npos &&
              (stat(dir.c_str(), &st) == 0 ? !S_ISDIR(st.st_mode) : errno == ENOTDIR);
  return file ? " is not a directory" : " does not exist";
}

// What check has found so far. A file error outranks a finding.
struct findings {
  std::vector<problem> p;
  bool file_error = false;
};

// A record's file as read: true when whole; else its state is a problem.
bool whole(findings &f, const char *name, loaded l, std::size_t n) {
  static const char *const codes[] = {"", "file-missing", "file-short", "file-unreadable"};
  if (l.state != file_state::ok) f.p.push_back({name, "file", state_text(l, n), codes[static_cast<int>(l.state)]});
  f.file_error |= l.state == file_state::bad;
  return l.state == file_state::ok;
}

void check_game(findings &f) {
  TCFG3REC g;
  if (whole(f, game_kind.file, read_rec(game_kind.file, &g, sizeof g), sizeof g)) {
    record(f.p, game_kind.file, game_kind, reinterpret_cast<uint8_t *>(&g));
    std::string code, why = formula(str(g.BP), code);
    if (!why.empty()) f.p.push_back({game_kind.file, "bp-formula", why, code});
  }
  TMAINTREC m;
  if (whole(f, maint_kind.file, read_rec(maint_kind.file, &m, sizeof m), sizeof m))
    record(f.p, maint_kind.file, maint_kind, reinterpret_cast<uint8_t *>(&m));
}

// A node's door path, for a door type with a drop file; a multinode node's
// drop file joins drops, to be compared with the others'.
void check_door(findings &f, int n, const TCONFIGREC &c, std::vector<drop> &drops) {
  const char *dropname = door_drop_file(c.DOORTYPE);
  if (!dropname) return;
  std::string name = node_name(n);
  // A path outside ASCII is told by record(), and looked up all the same.
  std::string path(str(c.PATH));
  drop d = drop_of(n, path, dropname);
  if (!FDIREXISTS(dir_name(d)))
    f.p.push_back({name, "door-path", "directory " + quote(to_utf8(dir_name(d), false)) + no_dir(dir_name(d)), "door-path-missing"});
  // An empty path is the data directory; any other wants its closing
  // "/", or the drop file's name runs on from the last word.
  if (!path.empty() && path.back() != '/')
    f.p.push_back({name, "door-path",
                   quote(to_utf8(path, false)) + " does not end in \"/\", so the drop file is " + quote(to_utf8(d.dir + d.name, false)),
                   "door-path-no-slash"});
  if (c.MULTINODE) drops.push_back(d);
}

void check_nodes(findings &f) {
  std::vector<drop> drops;
  std::vector<int> nodes;
  f.file_error |= !all_nodes(nodes);
  for (int n : nodes) {
    std::string name = node_name(n);
    TCONFIGREC c;
    if (!whole(f, name.c_str(), read_rec(name.c_str(), &c, sizeof c), sizeof c)) continue;
    record(f.p, name, node_kind, reinterpret_cast<uint8_t *>(&c));
    check_door(f, n, c, drops);
  }
  shared_drop(f.p, drops);
}

// The table as the rebuild would write it, node by node.
void check_lock(findings &f) {
  TLOCKFILE t;
  loaded lt = read_rec(lock_name, &t, sizeof t);
  if (lt.state == file_state::missing) {
    f.p.push_back({lock_name, "file", "missing; umbrctl lock writes it", "file-missing"});
    return;
  }
  if (!whole(f, lock_name, lt, sizeof t)) return;
  const std::string fix = "; umbrctl lock brings the table in step";
  for (int n = 0; n < lock_nodes; n++) {
    uint8_t present;
    lock_fault fault;
    if (lock_probe(n, present, fault) != 0) present = 1;  // it opened
    uint8_t b = t.LOCKED[n];
    std::string node = "node " + std::to_string(n);
    if (present && !b) f.p.push_back({lock_name, node, "not marked, but " + node_name(n) + " is there" + fix, "lock-unmarked"});
    else if (!present && b)
      f.p.push_back({lock_name, node, "marked, but " + node_name(n) + " is missing or does not open for reading and writing" + fix,
                     "lock-marked"});
    else if (b > 1) f.p.push_back({lock_name, node, "flag byte " + std::to_string(b) + ", not 0 or 1" + fix, "flag-byte"});
  }
}

// The journal that both programs append to: where it cannot be written,
// umbrctl refuses to write and umbrsetup's edits go unrecorded, which
// nothing else would tell the sysop.
void check_journal(findings &f) {
  std::string why;
  const char *file;
  if (journal_check(why, file) == 0) return;
  int err = errno;
  why.append(": ").append(errno_text(err));
  why.append("; umbrsetup's changes go unrecorded, and umbrctl writes only with --no-journal");
  f.p.push_back({file, "journal", why, "journal-unwritable"});
}

}  // namespace

int cmd_check(std::string &out, bool json) {
  findings f;
  check_game(f);
  check_nodes(f);
  check_lock(f);
  check_journal(f);
  if (json) {
    nlohmann::ordered_json j = nlohmann::ordered_json::array();
    for (auto &x : f.p) j.push_back({{"file", x.file}, {"field", x.field}, {"code", x.code}, {"problem", x.what}});
    out += j.dump(2) + "\n";
  } else {
    for (auto &x : f.p) out += x.file + ": " + x.field + ": " + x.what + "\n";
  }
  return f.file_error ? exit_file : f.p.empty() ? exit_ok : exit_found;
}

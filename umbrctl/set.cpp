// set and copy. Every value is checked and every file read before the first
// write: a refused value or an unreadable file leaves every file as it was.
#include <algorithm>
#include <cstring>

#include "ctl.h"

namespace {

struct ASSIGN {
  const FIELD *F;
  std::vector<EDIT> E;  // one for every node, or one for each node
};

// Every value first, each parsed once per node: the verdict depends on the
// value and the node alone.
bool ASSIGNS(const RECKIND &k, const std::vector<std::string> &assigns, const std::vector<int> *nodes,
             std::vector<ASSIGN> &list) {
  bool refused = false;
  for (const std::string &a : assigns) {
    std::size_t eq = a.find('=');
    if (eq == std::string::npos) {
      ERR(QUOTE(a) + ": FIELD=VALUE expected");
      refused = true;
      continue;
    }
    std::string fname = a.substr(0, eq);
    const FIELD *f = FINDFIELD(k, fname);
    if (!f) {
      ERR(QUOTE(fname) + ": " + NOFIELD(k, fname));
      refused = true;
      continue;
    }
    for (const ASSIGN &b : list)
      if (b.F == f) {
        ERR(std::string(f->NAME) + ": given twice");
        refused = true;
      }
    ASSIGN as{f, {}};
    if (!EDITVALUE(k, *f, std::string_view(a).substr(eq + 1), nodes, as.E)) {
      refused = true;
      continue;
    }
    list.push_back(std::move(as));
  }
  // In the order of the record, so that a wfc given beside door-type wins.
  std::sort(list.begin(), list.end(), [](const ASSIGN &a, const ASSIGN &b) { return a.F < b.F; });
  return !refused;
}

// The edits of node i of the command's nodes: shared by every node where
// no value holds {node}.
struct NODEEDITS {
  std::vector<EDIT> SHARED;
  std::vector<std::vector<EDIT>> EACH;
  bool PERNODE = false;
  const std::vector<EDIT> &OF(std::size_t i) const { return PERNODE ? EACH[i] : SHARED; }
};

NODEEDITS EDITSFOR(const std::vector<ASSIGN> &list, std::size_t count) {
  NODEEDITS e;
  for (const ASSIGN &a : list) e.PERNODE |= a.E.size() > 1;
  if (!e.PERNODE) {
    for (const ASSIGN &a : list) e.SHARED.push_back(a.E[0]);
    return e;
  }
  e.EACH.resize(count);
  for (std::size_t i = 0; i < count; i++)
    for (const ASSIGN &a : list) e.EACH[i].push_back(a.E.size() > 1 ? a.E[i] : a.E[0]);
  return e;
}

}  // namespace

int CMD_SET(std::string_view target, const std::vector<std::string> &assigns) {
  const RECKIND *k = &NODEKIND;
  std::vector<std::string> names;
  std::vector<int> nodes;
  std::string why;
  if (target == "game") k = &GAMEKIND, names = {GAMEKIND.FILE};
  else if (target == "maint") k = &MAINTKIND, names = {MAINTKIND.FILE};
  else {
    if (int st = NODELIST(target, nodes, why)) {
      if (!why.empty()) ERR(why);
      return st;
    }
    for (int n : nodes) names.push_back(NODENAME(n));
    if (names.empty()) {
      ERR("no node file to set");
      return EXIT_USAGE;
    }
  }

  // Every value first, for each node it goes to.
  std::vector<ASSIGN> list;
  if (!ASSIGNS(*k, assigns, k == &NODEKIND ? &nodes : nullptr, list)) return EXIT_USAGE;
  NODEEDITS edits = EDITSFOR(list, names.size());

  // Every file read: one that cannot be read stops the command, and one
  // that already holds every value is left out.
  std::size_t size = k->SIZE;
  std::vector<uint8_t> r(size), before(size);
  std::vector<std::string> changed;
  std::vector<const std::vector<EDIT> *> of;
  for (std::size_t i = 0; i < names.size(); i++) {
    std::fill(r.begin(), r.end(), 0);
    LOADED l = READREC(names[i].c_str(), r.data(), size);
    if (l.ST == ST_BAD) {
      ERR(names[i] + ": " + STATETEXT(l, size) + "; nothing written");
      return EXIT_FILE;
    }
    before = r;
    if (l.ST != ST_OK) DEFAULTS(*k, r.data());  // created with the defaults first
    APPLYEDITS(*k, r.data(), edits.OF(i));
    if (l.ST != ST_OK || r != before) changed.push_back(names[i]), of.push_back(&edits.OF(i));
  }
  TALLIED.SAME = static_cast<unsigned>(names.size() - changed.size());
  return WRITEGROUP(changed, std::vector<const RECKIND *>(changed.size(), k), of);
}

int CMD_COPY(std::string_view from, std::string_view nodes, const std::vector<std::string> &assigns) {
  int n;
  std::string why;
  if (!PARSENODE(from, n)) {
    ERR(QUOTE(from) + ": not a node (-32768 to 32767)");
    return EXIT_USAGE;
  }
  std::vector<int> to;
  if (int st = NODELIST(nodes, to, why)) {
    if (!why.empty()) ERR(why);
    return st;
  }
  std::vector<ASSIGN> list;
  if (!ASSIGNS(NODEKIND, assigns, &to, list)) return EXIT_USAGE;
  NODEEDITS given = EDITSFOR(list, to.size());
  std::string src = NODENAME(n);
  std::vector<uint8_t> rec(NODEKIND.SIZE);
  LOADED l = READREC(src.c_str(), rec.data(), rec.size());
  if (l.ST != ST_OK) {
    ERR(src + ": " + STATETEXT(l, rec.size()) + "; nothing copied");
    return EXIT_FILE;
  }
  // Every target read first, as set does: one that cannot be read stops
  // the copy before its first write, and one that already holds its record
  // (the source itself among them) is left as it is. The values given go
  // on top of the copy, each node's own. A copy's job is the whole record:
  // every field is an edit.
  std::vector<std::string> names;
  std::vector<std::vector<EDIT>> whole;
  std::vector<uint8_t> scratch(rec.size()), want(rec.size()), none(rec.size(), 0);
  for (std::size_t i = 0; i < to.size(); i++) {
    std::string name = NODENAME(to[i]);
    LOADED lt = READREC(name.c_str(), scratch.data(), scratch.size());
    if (lt.ST == ST_BAD) {
      ERR(name + ": " + STATETEXT(lt, rec.size()) + "; nothing copied");
      return EXIT_FILE;
    }
    want = rec;
    APPLYEDITS(NODEKIND, want.data(), given.OF(i));
    if (lt.ST == ST_OK && scratch == want) continue;
    names.push_back(name);
    whole.emplace_back();
    for (int f = 0; f < NODEKIND.NF; f++) {
      const FIELD &fd = NODEKIND.F[f];
      whole.back().push_back({&fd, std::vector<uint8_t>(want.begin() + fd.OFF, want.begin() + fd.OFF + fd.SPAN)});
    }
  }
  std::vector<const std::vector<EDIT> *> of;
  for (const auto &w : whole) of.push_back(&w);
  TALLIED.SAME = static_cast<unsigned>(to.size() - names.size());
  return WRITEGROUP(names, std::vector<const RECKIND *>(names.size(), &NODEKIND), of);
}

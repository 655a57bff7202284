// set and copy. Every value is checked and every file read before the first
// write: a refused value or an unreadable file leaves every file as it was.
#include <algorithm>
#include <cstring>

#include "ctl.h"

namespace {

struct ASSIGN {
  const FIELD *F;
  std::string V;
};

}  // namespace

int CMD_SET(std::string_view target, const std::vector<std::string> &assigns) {
  const RECKIND *k = &NODEKIND;
  std::vector<std::string> names;
  std::string why;
  if (target == "game") k = &GAMEKIND, names = {"setup.dat"};
  else if (target == "maint") k = &MAINTKIND, names = {"maint.dat"};
  else {
    std::vector<int> nodes;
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

  // Every value first, on a scratch record: the verdict depends on the
  // value alone.
  std::vector<ASSIGN> list;
  bool refused = false;
  for (const std::string &a : assigns) {
    std::size_t eq = a.find('=');
    if (eq == std::string::npos) {
      ERR(QUOTE(a) + ": FIELD=VALUE expected");
      refused = true;
      continue;
    }
    std::string fname = a.substr(0, eq);
    const FIELD *f = FINDFIELD(*k, fname);
    if (!f) {
      ERR(QUOTE(fname) + ": " + NOFIELD(*k, fname));
      refused = true;
      continue;
    }
    for (const ASSIGN &b : list)
      if (b.F == f) {
        ERR(std::string(f->NAME) + ": given twice");
        refused = true;
      }
    std::vector<uint8_t> scratch(k->SIZE, 0);
    if (!PUTTEXT(*f, scratch.data(), a.substr(eq + 1), true, why)) {
      ERR(std::string(f->NAME) + ": " + why);
      refused = true;
      continue;
    }
    list.push_back({f, a.substr(eq + 1)});
  }
  if (refused) return EXIT_USAGE;
  // In the order of the record, so that a wfc given beside door-type wins.
  std::sort(list.begin(), list.end(), [](const ASSIGN &a, const ASSIGN &b) { return a.F < b.F; });

  std::size_t size = k->SIZE;
  std::vector<uint8_t> recs(names.size() * size, 0);
  std::vector<std::string> changed;
  std::vector<std::string_view> from;
  std::vector<uint8_t> before(size);
  for (std::size_t i = 0; i < names.size(); i++) {
    uint8_t *r = &recs[i * size];
    LOADED l = READREC(names[i].c_str(), r, size);
    if (l.ST == ST_BAD) {
      ERR(names[i] + ": " + STATETEXT(l, size) + "; nothing written");
      return EXIT_FILE;
    }
    std::memcpy(before.data(), r, size);
    if (l.ST != ST_OK) DEFAULTS(*k, r);  // created with the defaults first
    for (const ASSIGN &a : list) PUTTEXT(*a.F, r, a.V, true, why);
    if (l.ST != ST_OK || std::memcmp(before.data(), r, size) != 0) {
      changed.push_back(names[i]);
      from.push_back({reinterpret_cast<const char *>(r), size});
    }
  }
  TALLIED.SAME = static_cast<unsigned>(names.size() - changed.size());
  return WRITEGROUP(changed, from);
}

int CMD_COPY(std::string_view from, std::string_view nodes) {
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
  std::string src = NODENAME(n);
  std::vector<uint8_t> rec(NODEKIND.SIZE);
  LOADED l = READREC(src.c_str(), rec.data(), rec.size());
  if (l.ST != ST_OK) {
    ERR(src + ": " + STATETEXT(l, rec.size()) + "; nothing copied");
    return EXIT_FILE;
  }
  // Every target read first, as set does: one that cannot be read stops
  // the copy before its first write.
  std::vector<std::string> names;
  std::vector<std::string_view> recs;
  std::vector<uint8_t> scratch(rec.size());
  for (int t : to) {
    names.push_back(NODENAME(t));
    recs.push_back({reinterpret_cast<const char *>(rec.data()), rec.size()});
    LOADED lt = READREC(names.back().c_str(), scratch.data(), scratch.size());
    if (lt.ST == ST_BAD) {
      ERR(names.back() + ": " + STATETEXT(lt, rec.size()) + "; nothing copied");
      return EXIT_FILE;
    }
  }
  return WRITEGROUP(names, recs);
}

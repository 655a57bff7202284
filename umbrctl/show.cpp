// show and get: read only, so nothing is ever created or changed here.
#include <nlohmann/json.hpp>

#include "ctl.h"
#include "locktable.h"

namespace {

struct REC {
  LOADED L;
  uint8_t B[514];
};

REC LOAD(const char *name, const RECKIND &k) {
  REC r{};
  r.L = READREC(name, r.B, k.SIZE);
  return r;
}

std::size_t WIDTH(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

void PAD(std::string &out, const std::string &s, std::size_t w) {
  out += s;
  out.append(w - WIDTH(s), ' ');
}

}  // namespace

// Nodes as ranges: 0-3,7.
std::string RANGES(const std::vector<int> &v) {
  std::string s;
  for (std::size_t i = 0; i < v.size();) {
    std::size_t j = i;
    while (j + 1 < v.size() && v[j + 1] == v[j] + 1) j++;
    s += (s.empty() ? "" : ",") + std::to_string(v[i]);
    if (j > i) s += "-" + std::to_string(v[j]);
    i = j + 1;
  }
  return s.empty() ? "none" : s;
}

namespace {

nlohmann::ordered_json JSONVAL(const FIELD &f, const uint8_t *rec) {
  uint8_t b = rec[f.OFF];
  switch (f.K) {
    case FLAG:
      if (b <= 1) return b == 1;
      return b;
    case BYTE:
      return b;
    case WORD:
      return std::stoul(VALTEXT(f, rec));
    case DOOR:
      if (DOORTYPEOF(b)) return VALTEXT(f, rec);
      return b;
    default:
      return VALTEXT(f, rec);
  }
}

void JSONSTATE(nlohmann::ordered_json &j, const REC &r) {
  j["file-state"] = r.L.ST == ST_OK ? "ok" : r.L.ST == ST_MISSING ? "missing" : r.L.ST == ST_SHORT ? "short" : "unreadable";
  if (r.L.ST == ST_SHORT) j["size"] = r.L.GOT;
  if (r.L.ST == ST_BAD) j["error"] = ERRNOTEXT(r.L.ERR);
}

nlohmann::ordered_json JSONREC(const RECKIND &k, const REC &r, nlohmann::ordered_json j) {
  JSONSTATE(j, r);
  if (r.L.ST != ST_OK) return j;
  for (int i = 0; i < k.NF; i++) j[k.F[i].NAME] = JSONVAL(k.F[i], r.B);
  return j;
}

void SECTION(std::string &out, const char *title, const char *file, const RECKIND &k, const REC &r) {
  out += std::string("\n") + title + " (" + file + ")";
  if (r.L.ST != ST_OK) {
    out += ": " + STATETEXT(r.L, k.SIZE) + "\n";
    return;
  }
  out += "\n";
  std::size_t w = 0;
  for (int i = 0; i < k.NF; i++)
    if (k.F[i].SHOWN) w = std::max(w, WIDTH(k.F[i].NAME));
  for (int i = 0; i < k.NF; i++) {
    if (!k.F[i].SHOWN) continue;
    out += "  ";
    PAD(out, k.F[i].NAME, w + 2);
    out += VALTEXT(k.F[i], r.B) + "\n";
  }
}

}  // namespace

int CMD_SHOW(std::string &out, const std::vector<int> *only, bool json) {
  std::vector<int> nodes = only ? *only : ALLNODES();
  REC game = LOAD("setup.dat", GAMEKIND), maint = LOAD("maint.dat", MAINTKIND);
  REC lock{};
  lock.L = READREC("lockfile.lck", lock.B, 256);
  std::vector<int> marked;
  if (lock.L.ST == ST_OK)
    for (int n = 0; n < LOCKNODES; n++)
      if (lock.B[n]) marked.push_back(n);

  if (json) {
    nlohmann::ordered_json j;
    j["nodes"] = nlohmann::ordered_json::array();
    for (int n : nodes) {
      std::string name = NODENAME(n);
      REC r = LOAD(name.c_str(), NODEKIND);
      j["nodes"].push_back(JSONREC(NODEKIND, r, {{"node", n}, {"file", name}}));
    }
    j["game"] = JSONREC(GAMEKIND, game, {{"file", "setup.dat"}});
    j["maint"] = JSONREC(MAINTKIND, maint, {{"file", "maint.dat"}});
    nlohmann::ordered_json l = {{"file", "lockfile.lck"}};
    JSONSTATE(l, lock);
    if (lock.L.ST == ST_OK) l["nodes"] = marked;
    j["lock"] = l;
    out += j.dump(2) + "\n";
    return EXIT_OK;
  }

  // One row per node: the columns of the node screen.
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> head = {"node"};
  for (int i = 0; i < NODEKIND.NF; i++)
    if (NODEKIND.F[i].SHOWN) head.push_back(NODEKIND.F[i].NAME);
  rows.push_back(head);
  for (int n : nodes) {
    std::string name = NODENAME(n);
    REC r = LOAD(name.c_str(), NODEKIND);
    std::vector<std::string> row = {std::to_string(n)};
    if (r.L.ST != ST_OK) row.push_back(name + ": " + STATETEXT(r.L, NODEKIND.SIZE));
    else
      for (int i = 0; i < NODEKIND.NF; i++)
        if (NODEKIND.F[i].SHOWN) row.push_back(VALTEXT(NODEKIND.F[i], r.B));
    rows.push_back(std::move(row));
  }
  // A row that tells a file's state has the node and that text alone; its
  // node still sets the first column's width.
  std::vector<std::size_t> w(head.size(), 0);
  for (auto &row : rows)
    for (std::size_t c = 0; c < row.size(); c++)
      if (c == 0 || row.size() == head.size()) w[c] = std::max(w[c], WIDTH(row[c]));
  for (auto &row : rows) {
    for (std::size_t c = 0; c < row.size(); c++) {
      if (c + 1 == row.size()) out += row[c];
      else PAD(out, row[c], w[c] + 2);
    }
    out += "\n";
  }
  if (nodes.empty()) out += "(no node files)\n";
  SECTION(out, "game", "setup.dat", GAMEKIND, game);
  SECTION(out, "maint", "maint.dat", MAINTKIND, maint);
  out += "\nlock (lockfile.lck)";
  out += lock.L.ST == ST_OK ? ": marks " + RANGES(marked) + "\n" : ": " + STATETEXT(lock.L, 256) + "\n";
  return EXIT_OK;
}

int CMD_GET(std::string &out, std::string_view target, std::string_view field) {
  const RECKIND *k = &NODEKIND;
  std::string name;
  int n;
  if (target == "game") k = &GAMEKIND, name = "setup.dat";
  else if (target == "maint") k = &MAINTKIND, name = "maint.dat";
  else if (PARSENODE(target, n)) name = NODENAME(n);
  else {
    ERR(QUOTE(target) + ": not a TARGET (one node from -32768 to 32767, game or maint)");
    return EXIT_USAGE;
  }
  const FIELD *f = FINDFIELD(*k, field);
  if (!f) {
    ERR(QUOTE(field) + ": no such " + k->WHAT + " field; they are: " + FIELDNAMES(*k));
    return EXIT_USAGE;
  }
  REC r = LOAD(name.c_str(), *k);
  if (r.L.ST != ST_OK) {
    ERR(name + ": " + STATETEXT(r.L, k->SIZE));
    return EXIT_FILE;
  }
  out += VALTEXT(*f, r.B) + "\n";
  return EXIT_OK;
}

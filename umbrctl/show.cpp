// show and get: read only, so nothing is ever created or changed here.
#include <nlohmann/json.hpp>

#include "ctl.h"
#include "locktable.h"

namespace {

struct REC {
  LOADED L;
  uint8_t B[sizeof(TMAINTREC)];  // the largest record
};
static_assert(sizeof(TMAINTREC) >= sizeof(TCONFIGREC) && sizeof(TMAINTREC) >= sizeof(TCFG3REC));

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

// At most w columns: a longer text loses its end to a mark. Every glyph
// takes one column. w 0: as it is.
std::string CUT(const std::string &s, std::size_t w) {
  if (w == 0 || WIDTH(s) <= w) return s;
  std::size_t i = 0;
  for (std::size_t n = 0; n + 1 < w && i < s.size(); n++)
    do i++;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80);
  return s.substr(0, i) + "\u2026";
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

// One JSON type per field: a flag is a boolean (any byte but 0 true, as
// the game reads it), a door type a name or its number as a text, a text
// its exact bytes. What lies outside the rules is in "odd", as check
// reports it.
nlohmann::ordered_json JSONVAL(const FIELD &f, const uint8_t *rec) {
  uint8_t b = rec[f.OFF];
  switch (f.K) {
    case FLAG:
      return b != 0;
    case BYTE:
      return b;
    case WORD:
      return std::stoul(VALTEXT(f, rec));
    case TEXT:
      return VALTEXT(f, rec, false);
    default:
      return VALTEXT(f, rec);
  }
}

void JSONSTATE(nlohmann::ordered_json &j, const REC &r) {
  j["file-state"] = r.L.ST == ST_OK ? "ok" : r.L.ST == ST_MISSING ? "missing" : r.L.ST == ST_SHORT ? "short" : "unreadable";
  if (r.L.ST == ST_SHORT) j["size"] = r.L.GOT;
  if (r.L.ST == ST_BAD) j["error"] = fault_text(r.L.ERR, r.L.not_regular);
}

nlohmann::ordered_json JSONREC(const RECKIND &k, const REC &r, nlohmann::ordered_json j) {
  JSONSTATE(j, r);
  if (r.L.ST != ST_OK) return j;
  nlohmann::ordered_json odd = nlohmann::ordered_json::array();
  for (int i = 0; i < k.NF; i++) {
    j[k.F[i].NAME] = JSONVAL(k.F[i], r.B);
    for (auto &o : ODDITIES(k.F[i], r.B)) odd.push_back({{"field", k.F[i].NAME}, {"code", o.CODE}, {"problem", o.WHAT}});
  }
  j["odd"] = odd;
  return j;
}

// An unreadable file is shown as such, and told, so the status is 3.
bool READABLE(const char *name, const REC &r, std::size_t n) {
  if (r.L.ST != ST_BAD) return true;
  ERR(std::string(name) + ": " + STATETEXT(r.L, n));
  return false;
}

// A value on a line of its own under its name, indented by 4 columns, or
// less where that lets a value that fits the terminal stay whole.
std::string UNDER(const std::string &v, std::size_t width) {
  std::size_t indent = width >= WIDTH(v) + 4 ? 4 : width >= WIDTH(v) ? width - WIDTH(v) : 4;
  return CUT(std::string(indent, ' ') + v, width);
}

// "head: value" on one line where it fits, else the value under its head.
void PAIR(std::string &out, const std::string &head, const std::string &value, std::size_t width) {
  if (width == 0 || WIDTH(head) + 2 + WIDTH(value) <= width) out += head + ": " + value + "\n";
  else out += CUT(head + ":", width) + "\n" + UNDER(value, width) + "\n";
}

// A value column narrower than this puts each value under its name: any
// number (five digits at most) and short words stay whole.
constexpr std::size_t VALUEMIN = 10;

// A record's fields, one per line; with a width, each cut to fit it.
void SECTION(std::string &out, const std::string &title, const RECKIND &k, const REC &r, std::size_t width) {
  if (r.L.ST != ST_OK) return PAIR(out, title, STATETEXT(r.L, k.SIZE), width);
  out += CUT(title, width) + "\n";
  std::size_t w = 0;
  for (int i = 0; i < k.NF; i++)
    if (k.F[i].SHOWN) w = std::max(w, WIDTH(k.F[i].NAME));
  bool under = width && width < w + 4 + VALUEMIN;
  for (int i = 0; i < k.NF; i++) {
    if (!k.F[i].SHOWN) continue;
    if (under) {
      out += CUT("  " + std::string(k.F[i].NAME), width) + "\n" + UNDER(VALTEXT(k.F[i], r.B), width) + "\n";
      continue;
    }
    out += "  ";
    PAD(out, k.F[i].NAME, w + 2);
    out += CUT(VALTEXT(k.F[i], r.B), width == 0 ? 0 : width - w - 4) + "\n";
  }
}

}  // namespace

int CMD_SHOW(std::string &out, const std::vector<int> *only, bool json, std::size_t width) {
  std::vector<int> nodes;
  bool ok = true;
  if (only) nodes = *only;
  else ok = ALLNODES(nodes);
  REC game = LOAD(GAMEKIND.FILE, GAMEKIND), maint = LOAD(MAINTKIND.FILE, MAINTKIND);
  REC lock{};
  lock.L = READREC(LOCKNAME, lock.B, sizeof(TLOCKFILE));
  std::vector<int> marked;
  if (lock.L.ST == ST_OK)
    for (int n = 0; n < LOCKNODES; n++)
      if (lock.B[n]) marked.push_back(n);
  ok &= READABLE(GAMEKIND.FILE, game, GAMEKIND.SIZE);
  ok &= READABLE(MAINTKIND.FILE, maint, MAINTKIND.SIZE);
  ok &= READABLE(LOCKNAME, lock, sizeof(TLOCKFILE));
  std::vector<REC> recs;
  for (int n : nodes) {
    std::string name = NODENAME(n);
    recs.push_back(LOAD(name.c_str(), NODEKIND));
    ok &= READABLE(name.c_str(), recs.back(), NODEKIND.SIZE);
  }
  int status = ok ? EXIT_OK : EXIT_FILE;

  if (json) {
    nlohmann::ordered_json j;
    j["nodes"] = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < nodes.size(); i++)
      j["nodes"].push_back(JSONREC(NODEKIND, recs[i], {{"node", nodes[i]}, {"file", NODENAME(nodes[i])}}));
    j["game"] = JSONREC(GAMEKIND, game, {{"file", GAMEKIND.FILE}});
    j["maint"] = JSONREC(MAINTKIND, maint, {{"file", MAINTKIND.FILE}});
    nlohmann::ordered_json l = {{"file", std::string(LOCKNAME)}};
    JSONSTATE(l, lock);
    if (lock.L.ST == ST_OK) l["nodes"] = marked;
    j["lock"] = l;
    out += j.dump(2) + "\n";
    return status;
  }

  // One row per node: the columns of the node screen.
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> head = {"node"};
  for (int i = 0; i < NODEKIND.NF; i++)
    if (NODEKIND.F[i].SHOWN) head.push_back(NODEKIND.F[i].NAME);
  rows.push_back(head);
  for (std::size_t k = 0; k < nodes.size(); k++) {
    int n = nodes[k];
    std::string name = NODENAME(n);
    const REC &r = recs[k];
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
  // On a terminal the table fits it: the widest texts give way down to a
  // few columns each, cut with a mark; where even that is too wide, one
  // block per node.
  auto total = [&] {
    std::size_t t = 0;
    for (std::size_t x : w) t += x + 2;
    return t - 2;
  };
  bool blocks = false;
  while (width && total() > width && !blocks) {
    std::size_t widest = 0;
    for (std::size_t c = 1; c < head.size(); c++)
      if (FINDFIELD(NODEKIND, head[c])->K == TEXT && w[c] > w[widest]) widest = c;
    if (widest == 0 || w[widest] <= 10) blocks = true;
    else w[widest]--;
  }
  if (!blocks) {
    for (auto &row : rows) {
      std::string line;
      for (std::size_t c = 0; c < row.size(); c++) {
        if (c + 1 == row.size()) line += CUT(row[c], width ? width - std::min(width, WIDTH(line)) : 0);
        else PAD(line, CUT(row[c], w[c]), w[c] + 2);
      }
      out += line + "\n";
    }
  } else {
    for (std::size_t k = 0; k < nodes.size(); k++) {
      if (k) out += "\n";
      SECTION(out, "node " + std::to_string(nodes[k]) + " (" + NODENAME(nodes[k]) + ")", NODEKIND, recs[k], width);
    }
  }
  if (nodes.empty()) out += "(no node files)\n";
  out += "\n";
  SECTION(out, std::string("game (") + GAMEKIND.FILE + ")", GAMEKIND, game, width);
  out += "\n";
  SECTION(out, std::string("maint (") + MAINTKIND.FILE + ")", MAINTKIND, maint, width);
  out += "\n";
  PAIR(out, std::string("lock (") + LOCKNAME + ")",
       lock.L.ST == ST_OK ? "marks " + RANGES(marked) : STATETEXT(lock.L, sizeof(TLOCKFILE)), width);
  return status;
}

// One node (or game, maint): the value alone. NODES as a range, a list or
// all: a line per node, its number, a tab and the value; a file that
// cannot be read is told and the rest printed.
int CMD_GET(std::string &out, std::string_view target, std::string_view field) {
  const RECKIND *k = &NODEKIND;
  std::vector<std::string> names;
  std::vector<int> nodes;
  std::string why;
  int n;
  bool one = true;
  if (target == "game") k = &GAMEKIND, names = {GAMEKIND.FILE};
  else if (target == "maint") k = &MAINTKIND, names = {MAINTKIND.FILE};
  else if (PARSENODE(target, n)) names = {NODENAME(n)};
  else if (int st = NODELIST(target, nodes, why)) {
    if (!why.empty()) ERR(why + "; or game, maint");
    return st;
  } else {
    one = false;
    for (int m : nodes) names.push_back(NODENAME(m));
    if (names.empty()) {
      ERR("no node file to get");
      return EXIT_USAGE;
    }
  }
  const FIELD *f = FINDFIELD(*k, field);
  if (!f) {
    ERR(QUOTE(field) + ": " + NOFIELD(*k, field));
    return EXIT_USAGE;
  }
  int status = EXIT_OK;
  for (std::size_t i = 0; i < names.size(); i++) {
    REC r = LOAD(names[i].c_str(), *k);
    if (r.L.ST != ST_OK) {
      ERR(names[i] + ": " + STATETEXT(r.L, k->SIZE));
      status = EXIT_FILE;
      continue;
    }
    if (!one) out += std::to_string(nodes[i]) + "\t";
    out += VALTEXT(*f, r.B) + "\n";
  }
  return status;
}

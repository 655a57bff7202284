// show and get: read only, so nothing is ever created or changed here.
#include <nlohmann/json.hpp>

#include "ctl.h"
#include "locktable.h"

namespace {

struct loaded_rec {
  loaded l;
  uint8_t b[sizeof(TMAINTREC)];  // the largest record
};
static_assert(sizeof(TMAINTREC) >= sizeof(TCONFIGREC) && sizeof(TMAINTREC) >= sizeof(TCFG3REC));

loaded_rec load(const char *name, const rec_kind &k) {
  loaded_rec r{};
  r.l = read_rec(name, r.b, k.size);
  return r;
}

void pad(std::string &out, const std::string &s, std::size_t w) {
  out += s;
  out.append(w - text_width(s), ' ');
}

}  // namespace

std::size_t text_width(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// At most w columns: a longer text loses its end to a mark. Every glyph
// takes one column. w 0: as it is.
std::string cut(const std::string &s, std::size_t w) {
  if (w == 0 || text_width(s) <= w) return s;
  std::size_t i = 0;
  for (std::size_t n = 0; n + 1 < w && i < s.size(); n++)
    do i++;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80);
  return s.substr(0, i) + "\u2026";
}

// Nodes as ranges: 0-3,7. The text is built by appending to one reserved
// string: joining temporaries with + makes GCC 12 at -O3 warn of an overlap
// inside the library that cannot happen.
std::string ranges(const std::vector<int> &v) {
  std::string s;
  s.reserve(v.size() * 6);
  for (std::size_t i = 0; i < v.size();) {
    std::size_t j = i;
    while (j + 1 < v.size() && v[j + 1] == v[j] + 1) j++;
    if (!s.empty()) s += ',';
    s.append(std::to_string(v[i]));
    if (j > i) {
      s += '-';
      s.append(std::to_string(v[j]));
    }
    i = j + 1;
  }
  return s.empty() ? "none" : s;
}

namespace {

// One JSON type per field: a flag is a boolean (any byte but 0 true, as
// the game reads it), a door type a name or its number as a text, a text
// its exact bytes. What lies outside the rules is in "odd", as check
// reports it.
nlohmann::ordered_json json_val(const field_def &f, const uint8_t *rec) {
  uint8_t b = rec[f.off];
  switch (f.kind) {
    case field_kind::flag:
      return b != 0;
    case field_kind::byte:
      return b;
    case field_kind::word:
      return std::stoul(val_text(f, rec));
    case field_kind::text:
      return val_text(f, rec, false);
    default:
      return val_text(f, rec);
  }
}

void json_state(nlohmann::ordered_json &j, const loaded_rec &r) {
  j["file-state"] = r.l.state == file_state::ok ? "ok" : r.l.state == file_state::missing ? "missing" : r.l.state == file_state::too_short ? "short" : "unreadable";
  if (r.l.state == file_state::too_short) j["size"] = r.l.got;
  if (r.l.state == file_state::bad) j["error"] = r.l.fault;
}

nlohmann::ordered_json json_rec(const rec_kind &k, const loaded_rec &r, nlohmann::ordered_json j) {
  json_state(j, r);
  if (r.l.state != file_state::ok) return j;
  nlohmann::ordered_json odd = nlohmann::ordered_json::array();
  for (int i = 0; i < k.nfields; i++) {
    j[k.fields[i].name] = json_val(k.fields[i], r.b);
    for (auto &o : oddities(k.fields[i], r.b)) odd.push_back({{"field", k.fields[i].name}, {"code", o.code}, {"problem", o.what}});
  }
  j["odd"] = odd;
  return j;
}

// An unreadable file is shown as such, and told, so the status is 3.
bool readable(const char *name, const loaded_rec &r, std::size_t n) {
  if (r.l.state != file_state::bad) return true;
  report_error(exit_file, std::string(name) + ": " + state_text(r.l, n));
  return false;
}

// A value on a line of its own under its name, indented by 4 columns, or
// less where that lets a value that fits the terminal stay whole.
std::string underline(const std::string &v, std::size_t width) {
  std::size_t indent = width >= text_width(v) + 4 ? 4 : width >= text_width(v) ? width - text_width(v) : 4;
  return cut(std::string(indent, ' ') + v, width);
}

// "head: value" on one line where it fits, else the value under its head.
void pair(std::string &out, const std::string &head, const std::string &value, std::size_t width) {
  if (width == 0 || text_width(head) + 2 + text_width(value) <= width) out += head + ": " + value + "\n";
  else out += cut(head + ":", width) + "\n" + underline(value, width) + "\n";
}

// A value column narrower than this puts each value under its name: any
// number (five digits at most) and short words stay whole.
constexpr std::size_t value_min = 10;

// A record's fields, one per line; with a width, each cut to fit it.
void section(std::string &out, const std::string &title, const rec_kind &k, const loaded_rec &r, std::size_t width) {
  if (r.l.state != file_state::ok) return pair(out, title, state_text(r.l, k.size), width);
  out += cut(title, width) + "\n";
  std::size_t w = 0;
  for (int i = 0; i < k.nfields; i++)
    if (k.fields[i].in_show) w = std::max(w, text_width(k.fields[i].name));
  bool under = width && width < w + 4 + value_min;
  for (int i = 0; i < k.nfields; i++) {
    if (!k.fields[i].in_show) continue;
    if (under) {
      out += cut("  " + std::string(k.fields[i].name), width) + "\n" + underline(val_text(k.fields[i], r.b), width) + "\n";
      continue;
    }
    out += "  ";
    pad(out, k.fields[i].name, w + 2);
    out += cut(val_text(k.fields[i], r.b), width == 0 ? 0 : width - w - 4) + "\n";
  }
}

}  // namespace

namespace {

// Everything show reports, read once, each file as it was then.
struct shown_files {
  std::vector<int> nodes;
  std::vector<loaded_rec> recs;  // one for each of nodes
  loaded_rec game, maint, lock;
  std::vector<int> marked;  // the nodes that the lock table marks
};

// Every file read; exit_file when one could not be (told), else exit_ok.
int read_all(shown_files &f, const std::vector<int> *only) {
  bool ok = true;
  if (only) f.nodes = *only;
  else ok = all_nodes(f.nodes);
  f.game = load(game_kind.file, game_kind);
  f.maint = load(maint_kind.file, maint_kind);
  f.lock.l = read_rec(lock_name, f.lock.b, sizeof(TLOCKFILE));
  if (f.lock.l.state == file_state::ok)
    for (int n = 0; n < lock_nodes; n++)
      if (f.lock.b[n]) f.marked.push_back(n);
  ok &= readable(game_kind.file, f.game, game_kind.size);
  ok &= readable(maint_kind.file, f.maint, maint_kind.size);
  ok &= readable(lock_name, f.lock, sizeof(TLOCKFILE));
  for (int n : f.nodes) {
    std::string name = node_name(n);
    f.recs.push_back(load(name.c_str(), node_kind));
    ok &= readable(name.c_str(), f.recs.back(), node_kind.size);
  }
  return ok ? exit_ok : exit_file;
}

void show_json(std::string &out, const shown_files &f) {
  nlohmann::ordered_json j;
  j["nodes"] = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < f.nodes.size(); i++)
    j["nodes"].push_back(json_rec(node_kind, f.recs[i], {{"node", f.nodes[i]}, {"file", node_name(f.nodes[i])}}));
  j["game"] = json_rec(game_kind, f.game, {{"file", game_kind.file}});
  j["maint"] = json_rec(maint_kind, f.maint, {{"file", maint_kind.file}});
  nlohmann::ordered_json l = {{"file", std::string(lock_name)}};
  json_state(l, f.lock);
  if (f.lock.l.state == file_state::ok) l["nodes"] = f.marked;
  j["lock"] = l;
  out += j.dump(2) + "\n";
}

// One row per node, the columns of the node screen, under a row of their
// names. A row that tells a file's state has the node and that text alone.
std::vector<std::vector<std::string>> node_rows(const shown_files &f) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> head = {"node"};
  for (int i = 0; i < node_kind.nfields; i++)
    if (node_kind.fields[i].in_show) head.push_back(node_kind.fields[i].name);
  rows.push_back(head);
  for (std::size_t k = 0; k < f.nodes.size(); k++) {
    const loaded_rec &r = f.recs[k];
    std::vector<std::string> row = {std::to_string(f.nodes[k])};
    if (r.l.state != file_state::ok) row.push_back(node_name(f.nodes[k]) + ": " + state_text(r.l, node_kind.size));
    else
      for (int i = 0; i < node_kind.nfields; i++)
        if (node_kind.fields[i].in_show) row.push_back(val_text(node_kind.fields[i], r.b));
    rows.push_back(std::move(row));
  }
  return rows;
}

// The columns' widths; on a terminal the table fits it: the widest texts
// give way down to a few columns each, cut with a mark. False where even
// that is too wide, for one block per node instead.
bool fit_columns(const std::vector<std::vector<std::string>> &rows, std::size_t width, std::vector<std::size_t> &w) {
  const std::vector<std::string> &head = rows.front();
  w.assign(head.size(), 0);
  // A row that tells a file's state still sets the first column's width.
  for (auto &row : rows)
    for (std::size_t c = 0; c < row.size(); c++)
      if (c == 0 || row.size() == head.size()) w[c] = std::max(w[c], text_width(row[c]));
  auto total = [&] {
    std::size_t t = 0;
    for (std::size_t x : w) t += x + 2;
    return t - 2;
  };
  while (width && total() > width) {
    std::size_t widest = 0;
    for (std::size_t c = 1; c < head.size(); c++)
      if (find_field(node_kind, head[c])->kind == field_kind::text && w[c] > w[widest]) widest = c;
    if (widest == 0 || w[widest] <= 10) return false;
    w[widest]--;
  }
  return true;
}

void node_table(std::string &out, const shown_files &f, std::size_t width) {
  std::vector<std::vector<std::string>> rows = node_rows(f);
  std::vector<std::size_t> w;
  if (!fit_columns(rows, width, w)) {
    for (std::size_t k = 0; k < f.nodes.size(); k++) {
      if (k) out += "\n";
      section(out, "node " + std::to_string(f.nodes[k]) + " (" + node_name(f.nodes[k]) + ")", node_kind, f.recs[k], width);
    }
    return;
  }
  for (auto &row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); c++) {
      if (c + 1 == row.size()) line += cut(row[c], width ? width - std::min(width, text_width(line)) : 0);
      else pad(line, cut(row[c], w[c]), w[c] + 2);
    }
    out += line + "\n";
  }
}

void show_text(std::string &out, const shown_files &f, std::size_t width) {
  node_table(out, f, width);
  if (f.nodes.empty()) out += "(no node files)\n";
  out += "\n";
  section(out, std::string("game (") + game_kind.file + ")", game_kind, f.game, width);
  out += "\n";
  section(out, std::string("maint (") + maint_kind.file + ")", maint_kind, f.maint, width);
  out += "\n";
  pair(out, std::string("lock (") + lock_name + ")",
       f.lock.l.state == file_state::ok ? "marks " + ranges(f.marked) : state_text(f.lock.l, sizeof(TLOCKFILE)), width);
}

}  // namespace

int cmd_show(std::string &out, const std::vector<int> *only, bool json, std::size_t width) {
  shown_files f{};
  int status = read_all(f, only);
  if (json) show_json(out, f);
  else show_text(out, f, width);
  return status;
}

// One node (or game, maint): the value alone. NODES as a range, a list or
// all: a line per node, its number, a tab and the value; a file that
// cannot be read is told and the rest printed.
int cmd_get(std::string &out, std::string_view target, std::string_view field) {
  target_files t;
  if (int st = parse_target(target, "get", "; or game, maint", t)) return st;
  const rec_kind *k = t.kind;
  const std::vector<std::string> &names = t.names;
  int n;
  bool one = k != &node_kind || parse_node(target, n);  // a single node: its value alone
  const field_def *f = find_field(*k, field);
  if (!f) return report_error(exit_usage, quote(field) + ": " + no_field(*k, field));
  int status = exit_ok;
  for (std::size_t i = 0; i < names.size(); i++) {
    loaded_rec r = load(names[i].c_str(), *k);
    if (r.l.state != file_state::ok) {
      status = report_error(exit_file, names[i] + ": " + state_text(r.l, k->size));
      continue;
    }
    if (!one) out += std::to_string(t.nodes[i]) + "\t";
    out += val_text(*f, r.b) + "\n";
  }
  return status;
}

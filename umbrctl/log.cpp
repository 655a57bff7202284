// log: the journal's changes, newest first, each under a heading of who,
// when and with what, its fields shown as show shows them.
#include <algorithm>
#include <set>

#include "ctl.h"
#include "history.h"
#include "locktable.h"

// The file as a sysop knows it: node 3, game, maint, or its name.
std::string file_place(const std::string &file) {
  int node;
  const rec_kind *k = file_kind(file, node);
  if (k == &node_kind) return "node " + std::to_string(node);
  return k ? k->what : named(file);
}

// A field's bytes as show shows its value; a text in quotes, so that an
// empty one shows.
std::string field_shown(const rec_kind *k, const char *fname, const std::vector<uint8_t> &b) {
  const field_def *f = k ? find_field(*k, fname) : nullptr;
  if (!f || b.size() != f->span) return to_hex(b.data(), b.size());
  std::vector<uint8_t> rec(k->size, 0);
  std::copy(b.begin(), b.end(), rec.begin() + f->off);
  std::string v = val_text(*f, rec.data());
  return f->kind == field_kind::text ? "\"" + v + "\"" : v;
}

namespace {

// Which lines the query picks.
struct picker {
  enum { any_line, node_lines, every_node, one_file, lock_lines, reset_lines } what = any_line;
  std::set<int> nodes;
  std::string file_;
  std::string field;
  long long since = 0;
  bool has_since = false;

  bool picks(const jline &l) const {
    if (!field.empty() && line_text(l, "field") != field) return false;
    if (has_since) {
      long long ms;
      if (!rfc3339_ms(line_text(l, "time"), ms) || ms < since) return false;
    }
    std::string kind = line_text(l, "kind"), name;
    int node;
    bool named = name_bytes(line_text(l, "file"), name);
    switch (what) {
      case any_line: return true;
      case lock_lines: return kind == "lock";
      case reset_lines: return kind == "reset";
      case one_file: return named && name == file_;
      case every_node: return named && file_kind(name, node) == &node_kind;
      case node_lines: return named && file_kind(name, node) == &node_kind && nodes.count(node);
    }
    return false;
  }
};

// The query's target and options as a picker: exit_ok, or exit_usage told.
int make_picker(const log_query &q, picker &p) {
  p.field = q.field;
  if (!q.since.empty() && !rfc3339_ms(q.since, p.since))
    return report_error(exit_usage, quote(q.since) + ": not a time (RFC 3339: 2026-12-18, 2026-12-18T08:30:00Z)");
  p.has_since = !q.since.empty();
  const std::string &t = q.target;
  if (t.empty()) return exit_ok;
  if (t == "game" || t == "maint") p.what = picker::one_file, p.file_ = t == "game" ? game_kind.file : maint_kind.file;
  else if (t == "lock") p.what = picker::lock_lines;
  else if (t == "reset") p.what = picker::reset_lines;
  else if (t == "all") p.what = picker::every_node;
  else {
    std::vector<int> v;
    std::string why;
    if (node_list(t, v, why) != exit_ok) return report_error(exit_usage, why + "; or game, maint, lock, reset");
    p.what = picker::node_lines;
    p.nodes.insert(v.begin(), v.end());
  }
  return exit_ok;
}

// "  head  old → new", the values cut to share the width where the line is
// wider.
std::string change_row(const std::string &head, std::string old, std::string now, std::size_t width) {
  std::size_t fixed = text_width(head) + 3;
  if (width && fixed + text_width(old) + text_width(now) > width) {
    std::size_t room = width > fixed + 4 ? width - fixed : 4, a = text_width(old), b = text_width(now);
    std::size_t half = room / 2;
    if (a <= half) b = room - a;
    else if (b <= room - half) a = room - b;
    else a = half, b = room - half;
    old = cut(old, a);
    now = cut(now, b);
  }
  return cut(head + old + " \u2192 " + now, width) + "\n";
}

void field_row(std::string &out, const jline &l, std::size_t width) {
  std::string file, fname = line_text(l, "field");
  name_bytes(line_text(l, "file"), file);
  int node;
  const rec_kind *k = file_kind(file, node);
  std::vector<uint8_t> old, now;
  line_bytes(l, "old", old);
  line_bytes(l, "new", now);
  out += change_row("  " + file_place(file) + "  " + fname + "  ", field_shown(k, fname.c_str(), old), field_shown(k, fname.c_str(), now), width);
}

// A file made whole, created or removed; where old bytes were there, the
// fields that differ from them.
void whole_row(std::string &out, const jline &l, std::size_t width) {
  std::string file;
  name_bytes(line_text(l, "file"), file);
  int node;
  const rec_kind *k = file_kind(file, node);
  long old_size = line_number(l, "old_size", -1);
  std::vector<uint8_t> old, now;
  line_bytes(l, "old", old);
  line_bytes(l, "new", now);
  std::string what = line_flag(l, "removed") ? "removed"
                     : old_size < 0            ? "created"
                     : k && now.size() == k->size ? "made whole from " + std::to_string(old_size) + " bytes"
                                               : "put back to " + std::to_string(now.size()) + " bytes";
  out += cut("  " + file_place(file) + "  " + what, width) + "\n";
  if (!k || old_size < 0 || line_flag(l, "removed")) return;
  for (int i = 0; i < k->nfields; i++) {
    const field_def &f = k->fields[i];
    if (f.off + f.span > old.size() || f.off + f.span > now.size() ||
        std::equal(old.begin() + f.off, old.begin() + f.off + f.span, now.begin() + f.off))
      continue;
    std::vector<uint8_t> a(old.begin() + f.off, old.begin() + f.off + f.span), b(now.begin() + f.off, now.begin() + f.off + f.span);
    out += change_row("    " + std::string(f.name) + "  ", field_shown(k, f.name, a), field_shown(k, f.name, b), width);
  }
}

// The lock table: which nodes' marks the rebuild changed.
void lock_row(std::string &out, const jline &l, std::size_t width) {
  std::vector<uint8_t> old, now;
  line_bytes(l, "old", old);
  line_bytes(l, "new", now);
  std::vector<int> marked, unmarked;
  for (int n = 0; n < lock_nodes; n++) {
    auto at = static_cast<std::size_t>(n);
    bool was = at < old.size() && old[at], is = at < now.size() && now[at];
    if (was != is) (is ? marked : unmarked).push_back(n);
  }
  std::string what = line_flag(l, "removed") ? "removed" : "rebuilt";
  what += line_number(l, "old_size", -1) < 0 ? " (was missing)" : "";
  if (!marked.empty()) what += "; marked " + ranges(marked);
  if (!unmarked.empty()) what += "; unmarked " + ranges(unmarked);
  if (marked.empty() && unmarked.empty()) what += "; no node's mark changed";
  out += cut("  lock  " + what, width) + "\n";
}

void reset_rows(std::string &out, const jline &l, std::size_t width) {
  bool back = line_flag(l, "back");
  auto files = l.find("files");
  if (files == l.end() || !files->is_array()) return;
  for (const auto &f : *files) {
    std::string name, to;
    name_bytes(line_text(f, "name"), name);
    name_bytes(line_text(f, "to"), to);
    if (to.empty()) out += cut("  reset  " + named(name) + " deleted", width) + "\n";
    else if (back) out += cut("  reset  " + named(to) + " \u2192 " + named(name), width) + "\n";
    else out += cut("  reset  " + named(name) + " \u2192 " + named(to), width) + "\n";
  }
}

// A change's heading: number, time, user, program, command, and its undo
// marks.
std::string heading(const jchange &c, const std::map<long, long> &by) {
  const jline &l = c.lines.front();
  std::string user, sudo;
  name_bytes(line_text(l, "user"), user);
  name_bytes(line_text(l, "sudo_user"), sudo);
  std::string s = "change " + std::to_string(c.number) + "  " + line_text(l, "time") + "  " + named(user);
  if (!sudo.empty()) s += " (sudo " + named(sudo) + ")";
  s += "  " + line_text(l, "program") + " " + named(line_text(l, "command"));
  std::set<long> undoes;
  for (const jline &x : c.lines)
    if (long k = line_number(x, "undoes")) undoes.insert(k);
  for (auto k = undoes.rbegin(); k != undoes.rend(); ++k) s += "  (undoes " + std::to_string(*k) + ")";
  auto u = by.find(c.number);
  if (u != by.end() && u->second) s += "  (undone by " + std::to_string(u->second) + ")";
  return s;
}

void change_text(std::string &out, const jchange &c, const picker &p, const std::map<long, long> &by, std::size_t width) {
  out += cut(heading(c, by), width) + "\n";
  for (const jline &l : c.lines) {
    if (!p.picks(l)) continue;
    std::string kind = line_text(l, "kind");
    if (kind == "field") field_row(out, l, width);
    else if (kind == "whole") whole_row(out, l, width);
    else if (kind == "lock") lock_row(out, l, width);
    else if (kind == "reset") reset_rows(out, l, width);
    else out += cut("  " + named(kind), width) + "\n";
  }
}

}  // namespace

namespace {

// How far past the changes it shows a reading goes on: lines of one change
// may lie among an older change's, when two programs wrote at once.
constexpr int past = 64;

// The journal read back until the query has its changes: the newest
// count picked ones, or those since its time, with the lines after them.
// picked gets the changes that the query picks, newest first.
int read_picked(const log_query &q, const picker &p, history &h, std::vector<long> &picked) {
  std::set<long, std::greater<>> hits;
  long floor = -1;  // no line below this change is needed any more
  int beyond = 0;
  auto want = [&](long c) { return c >= floor; };
  auto enough = [&](const history &hh, long c) {
    auto it = hh.changes.find(c);
    if (want(c) && it != hh.changes.end() && p.picks(it->second.lines.front())) hits.insert(c);
    if (floor < 0 && q.count >= 0 && static_cast<long>(hits.size()) >= q.count)
      floor = q.count ? *std::next(hits.begin(), q.count - 1) : 1L << 60;
    if (floor < 0 && p.has_since && it != hh.changes.end()) {
      long long ms;
      if (rfc3339_ms(line_text(it->second.lines.front(), "time"), ms) && ms < p.since) floor = c + 1;
    }
    return floor >= 0 && c < floor && ++beyond >= past;
  };
  std::string where;
  if (read_history(h, want, enough, where) != 0) {
    int err = errno;
    return report_error(exit_file, err, where + ": ");
  }
  for (long c : hits)
    if (q.count < 0 || static_cast<long>(picked.size()) < q.count) picked.push_back(c);
  return exit_ok;
}

}  // namespace

int cmd_log(std::string &out, const log_query &q, std::size_t width) {
  picker p;
  if (int st = make_picker(q, p)) return st;
  if (q.count < -1) return report_error(exit_usage, "-n: a count of changes, 0 or more");
  history h;
  std::vector<long> picked;
  if (int st = read_picked(q, p, h, picked)) return st;
  std::map<long, long> by = undone_by(h);
  if (q.json) {
    jline all = jline::array();
    for (long c : picked)
      for (const jline &l : h.changes[c].lines)
        if (p.picks(l)) all.push_back(l);
    out += all.dump(2) + "\n";
    return exit_ok;
  }
  for (std::size_t i = 0; i < picked.size(); i++) {
    if (i) out += "\n";
    change_text(out, h.changes[picked[i]], p, by, width);
  }
  return exit_ok;
}

// import: an export applied. The whole text is read and checked, and every
// file read, before the first write; a field is stored only when its value
// differs from the one shown, so a directory's own export changes nothing.
#include <algorithm>

#include <cstdio>
#include <map>
#include <optional>

#include "toml.h"

#include "ctl.h"
#include "tomlsource.h"

namespace {

struct import_target {
  const rec_kind *kind;
  std::string file;
  std::vector<std::pair<const field_def *, const toml::node *>> values;
};

bool put(const field_def &f, uint8_t *rec, const toml::node &v, std::string &why) {
  if (auto s = v.as_string()) return store_text(f, rec, s->get(), false, why);
  if (auto b = v.as_boolean()) return store_flag(f, rec, b->get(), why);
  if (auto i = v.as_integer()) return store_number(f, rec, i->get(), why);
  why = "a text, yes or no, or a number expected";
  return false;
}

bool has_control(std::string_view v) {
  for (char c : v)
    if (control_byte(static_cast<unsigned char>(c))) return true;
  return false;
}

// Why a string's control character is refused: it was typed as it is (a
// tab, a line break inside a multi-line string), where only an escape
// stores one, as an export writes it. Empty when there is none.
std::string typed_control(std::optional<toml_lines> &lines, std::string_view text, const toml::node &v) {
  auto s = v.as_string();
  if (!s || !has_control(s->get())) return {};  // none kept, so none typed
  if (!lines) lines = toml_index(text);
  const toml::source_region &r = v.source();
  std::size_t from = toml_offset(*lines, r.begin.line, r.begin.column), to = toml_offset(*lines, r.end.line, r.end.column);
  int b = from < to ? raw_control(text.substr(from, to - from)) : -1;
  if (b < 0) return {};
  char hex[16];
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(b));
  const char *what = b == 9 ? "a tab" : b == 10 ? "a line break" : b == 13 ? "a carriage return" : "a control character";
  const char *letter = b == 9 ? "\\t or " : b == 10 ? "\\n or " : "";
  return std::string(what) + " (U+" + hex + ") typed as it is; only an escape (" + letter + "\\u" + hex +
         ") stores a control character";
}

std::string line_prefix(const std::string &name, const toml::node &n) {
  return named(name) + ":" + std::to_string(n.source().begin.line) + ": ";
}

// The text as it is read: its tables' values, checked, and the errors
// found, each with its line.
struct import_reading {
  const std::string &text, &name;
  std::optional<toml_lines> lines;  // made when a string holds a control character
  std::vector<import_target> targets;
  std::vector<std::pair<toml::source_index, std::string>> errors;
};

void add_error(import_reading &r, const toml::node &n, const std::string &msg) {
  r.errors.push_back({n.source().begin.line, line_prefix(r.name, n) + msg});
}

// A table of one record: each value is tried on a scratch record, so that a
// refused one is found before anything is read or written.
void collect(import_reading &r, const rec_kind &k, const std::string &where, const std::string &file, const toml::node &n) {
  const toml::table *t = n.as_table();
  if (!t) return add_error(r, n, where + ": a table expected");
  import_target tg{&k, file, {}};
  for (auto &&[key, v] : *t) {
    const field_def *f = find_field(k, key.str());
    std::string what = where + "." + named(key.str());
    if (!f) {
      add_error(r, v, what + ": " + no_field(k, key.str()));
      continue;
    }
    std::vector<uint8_t> scratch(k.size, 0);
    std::string why = typed_control(r.lines, r.text, v);
    if (!why.empty() || !put(*f, scratch.data(), v, why)) add_error(r, v, what + ": " + why);
    else tg.values.push_back({f, &v});
  }
  r.targets.push_back(std::move(tg));
}

// The node tables. Two sections of one node (node.7 and node.007) are
// refused as two node.7 are, the later one named.
void collect_nodes(import_reading &r, const toml::table &nodes) {
  std::map<int, std::pair<std::string_view, const toml::node *>> seen;
  for (auto &&[nk, nv] : nodes) {
    int n;
    if (!parse_node(nk.str(), n)) {
      add_error(r, nv, "node." + named(nk.str()) + ": not a node (-32768 to 32767)");
      continue;
    }
    auto [at, fresh] = seen.insert({n, {nk.str(), &nv}});
    if (fresh) {
      collect(r, node_kind, "node." + std::to_string(n), node_name(n), nv);
      continue;
    }
    bool later = nv.source().begin.line > at->second.second->source().begin.line;
    std::string_view one = later ? at->second.first : nk.str(), two = later ? nk.str() : at->second.first;
    add_error(r, later ? nv : *at->second.second, "node." + named(two) + ": node " + std::to_string(n) +
         " again, after node." + named(one) + "; a node takes one table");
  }
}

// The whole text read and checked: exit_ok, or exit_usage with every error
// told, in the order of their lines, as the sysop reads the text. The
// targets point into root, which must outlive them.
int read_text(import_reading &r, toml::table &root) {
  try {
    root = toml::parse(r.text, r.name);
  } catch (const toml::parse_error &e) {
    return report_error(exit_usage, named(r.name) + ":" + std::to_string(e.source().begin.line) + ": " + named(e.description()));
  }
  for (auto &&[key, v] : root) {
    std::string_view k = key.str();
    if (k == "game") collect(r, game_kind, "game", game_kind.file, v);
    else if (k == "maint") collect(r, maint_kind, "maint", maint_kind.file, v);
    else if (k == "node" && v.is_table()) collect_nodes(r, *v.as_table());
    else add_error(r, v, quote(k) + ": not a table of an export (game, maint, node.N)");
  }
  if (r.errors.empty()) return exit_ok;
  std::stable_sort(r.errors.begin(), r.errors.end(), [](auto &a, auto &b) { return a.first < b.first; });
  for (auto &e : r.errors) report_error(exit_usage, e.second);
  return exit_usage;
}

// A target's values put on rec, each only where it changes the value shown.
void apply(const import_target &t, uint8_t *rec) {
  std::vector<uint8_t> s(rec, rec + t.kind->size);
  for (auto &[f, v] : t.values) {
    std::string why;
    put(*f, s.data(), *v, why);
    if (val_text(*f, s.data(), false) != val_text(*f, rec, false)) std::copy(s.begin(), s.end(), rec);
    else std::copy(rec, rec + t.kind->size, s.begin());
  }
}

// What import would write: the files that change, their kinds and edits.
struct import_plan {
  std::vector<std::string> files;
  std::vector<const rec_kind *> kinds;
  std::vector<std::vector<edit>> edits;
};

// One target's file read and its changes tried in memory; a dry run says
// what they are. exit_file, told, when the file cannot be read.
int plan_target(import_target &t, bool dry, std::string &out, import_plan &plan) {
  const rec_kind &k = *t.kind;
  std::vector<uint8_t> r(k.size, 0), before;
  loaded l = read_rec(t.file.c_str(), r.data(), r.size());
  if (l.state == file_state::bad) return report_error(exit_file, t.file + ": " + state_text(l, k.size) + "; nothing written");
  if (l.state != file_state::ok) defaults(k, r.data());
  before = r;
  std::sort(t.values.begin(), t.values.end(), [](auto &a, auto &b) { return a.first < b.first; });
  apply(t, r.data());
  if (l.state == file_state::ok && r == before) return exit_ok;
  if (dry) {
    if (l.state != file_state::ok) out += t.file + ": " + state_text(l, k.size) + ", written with the defaults\n";
    for (int i = 0; i < k.nfields; i++) {
      std::string a = val_text(k.fields[i], before.data(), false), b = val_text(k.fields[i], r.data(), false);
      if (a != b) out += t.file + ": " + k.fields[i].name + ": " + quote(a) + " -> " + quote(b) + "\n";
    }
  }
  plan.files.push_back(t.file);
  plan.kinds.push_back(&k);
  plan.edits.push_back(edits_of(k, before.data(), r.data()));
  return exit_ok;
}

}  // namespace

int cmd_import(std::string &out, const std::string &text, const std::string &name, bool dry) {
  import_reading r{text, name, {}, {}, {}};
  toml::table root;
  if (int status = read_text(r, root)) return status;
  // Game and maint first, then the nodes in numeric order, whatever the
  // order of the text's tables.
  auto rank = [](const import_target &t) { return t.kind == &node_kind ? std::stol(t.file.substr(4)) : -100000l; };
  std::stable_sort(r.targets.begin(), r.targets.end(), [&](auto &a, auto &b) { return rank(a) < rank(b); });
  // Every file read and every change tried in memory, once: a field is an
  // edit only where its value differs from the one shown, and the write
  // pass puts those edits on each file as it then is.
  import_plan plan;
  for (import_target &t : r.targets)
    if (int status = plan_target(t, dry, out, plan)) return status;
  // A dry run refuses what the write pass would refuse before its first
  // write, with the same words and status.
  if (foresee_writes(plan.files) != exit_ok) {
    out.clear();
    return exit_file;
  }
  if (dry) {
    if (out.empty()) out = "no change\n";
    return exit_ok;
  }
  std::vector<const std::vector<edit> *> of;
  for (const auto &e : plan.edits) of.push_back(&e);
  tallied.same = static_cast<unsigned>(r.targets.size() - plan.files.size());
  return write_group(plan.files, plan.kinds, of);
}

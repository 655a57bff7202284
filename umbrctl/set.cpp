// set and copy. Every value is checked and every file looked at before the
// first write: a refused value, or a file that cannot be opened for reading
// or writing, leaves every file as it was.
#include <algorithm>
#include <cstring>

#include "ctl.h"

namespace {

struct assign {
  const field_def *field;
  std::vector<edit> e;  // one for every node, or one for each node
};

// Every value first, each parsed once per node: the verdict depends on the
// value and the node alone.
bool parse_assigns(const rec_kind &k, const std::vector<std::string> &assigns, const std::vector<int> *nodes,
             std::vector<assign> &list) {
  bool refused = false;
  for (const std::string &a : assigns) {
    std::size_t eq = a.find('=');
    if (eq == std::string::npos) {
      report_error(exit_usage, quote(a) + ": FIELD=VALUE expected");
      refused = true;
      continue;
    }
    std::string fname = a.substr(0, eq);
    const field_def *f = find_field(k, fname);
    if (!f) {
      report_error(exit_usage, quote(fname) + ": " + no_field(k, fname));
      refused = true;
      continue;
    }
    for (const assign &b : list)
      if (b.field == f) {
        report_error(exit_usage, std::string(f->name) + ": given twice");
        refused = true;
      }
    assign as{f, {}};
    if (!edit_value(k, *f, std::string_view(a).substr(eq + 1), nodes, as.e)) {
      refused = true;
      continue;
    }
    list.push_back(std::move(as));
  }
  // In the order of the record, so that a wfc given beside door-type wins.
  std::sort(list.begin(), list.end(), [](const assign &a, const assign &b) { return a.field < b.field; });
  return !refused;
}

// The edits of node i of the command's nodes: shared by every node where
// no value holds {node}.
struct node_edits {
  std::vector<edit> shared;
  std::vector<std::vector<edit>> each;
  bool per_node = false;
  const std::vector<edit> &of(std::size_t i) const { return per_node ? each[i] : shared; }
};

node_edits edits_for(const std::vector<assign> &list, std::size_t count) {
  node_edits e;
  for (const assign &a : list) e.per_node |= a.e.size() > 1;
  if (!e.per_node) {
    for (const assign &a : list) e.shared.push_back(a.e[0]);
    return e;
  }
  e.each.resize(count);
  for (std::size_t i = 0; i < count; i++)
    for (const assign &a : list) e.each[i].push_back(a.e.size() > 1 ? a.e[i] : a.e[0]);
  return e;
}

}  // namespace

int cmd_set(std::string_view target, const std::vector<std::string> &assigns) {
  target_files t;
  if (int st = parse_target(target, "set", "", t)) return st;
  const rec_kind *k = t.kind;
  const std::vector<std::string> &names = t.names;
  const std::vector<int> &nodes = t.nodes;

  // Every value first, for each node it goes to.
  std::vector<assign> list;
  if (!parse_assigns(*k, assigns, k == &node_kind ? &nodes : nullptr, list)) return exit_usage;
  node_edits edits = edits_for(list, names.size());

  std::vector<std::string> files = names;
  std::vector<const std::vector<edit> *> of;
  for (std::size_t i = 0; i < names.size(); i++) of.push_back(&edits.of(i));
  if (int st = look_group(files, *k, of, "written")) return st;
  return write_group(files, std::vector<const rec_kind *>(files.size(), k), of);
}

int cmd_copy(std::string_view from, std::string_view nodes, const std::vector<std::string> &assigns) {
  int n;
  std::string why;
  if (!parse_node(from, n)) {
    return report_error(exit_usage, quote(from) + ": not a node (-32768 to 32767)");
  }
  std::vector<int> to;
  if (int st = node_list(nodes, to, why)) {
    if (!why.empty()) report_error(st, why);
    return st;
  }
  std::vector<assign> list;
  if (!parse_assigns(node_kind, assigns, &to, list)) return exit_usage;
  node_edits given = edits_for(list, to.size());
  std::string src = node_name(n);
  std::vector<uint8_t> rec(node_kind.size);
  loaded l = read_rec(src.c_str(), rec.data(), rec.size());
  if (l.state != file_state::ok) {
    return report_error(exit_file, src + ": " + state_text(l, rec.size()) + "; nothing copied");
  }
  // The values given go on top of the copy, each node's own. A copy's job
  // is the whole record: every field is an edit, and a target that already
  // holds the record (the source itself among them) is left as it is.
  std::vector<std::string> names;
  std::vector<std::vector<edit>> whole(to.size());
  std::vector<uint8_t> want(rec.size());
  for (std::size_t i = 0; i < to.size(); i++) {
    names.push_back(node_name(to[i]));
    want = rec;
    apply_edits(node_kind, want.data(), given.of(i));
    for (int f = 0; f < node_kind.nfields; f++) {
      const field_def &fd = node_kind.fields[f];
      whole[i].push_back({&fd, std::vector<uint8_t>(want.begin() + fd.off, want.begin() + fd.off + fd.span)});
    }
  }
  std::vector<const std::vector<edit> *> of;
  for (const auto &w : whole) of.push_back(&w);
  if (int st = look_group(names, node_kind, of, "copied")) return st;
  return write_group(names, std::vector<const rec_kind *>(names.size(), &node_kind), of);
}

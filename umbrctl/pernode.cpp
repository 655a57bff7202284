// {node} in a value that set or copy gives: each node gets its own number
// there, in the text fields of a node. Only that exact text is replaced;
// every other character, braces included, stays as typed.
#include "ctl.h"

static const std::string_view mark = "{node}";

std::string node_value(const field_def &f, std::string_view v, int n) {
  if (f.kind != field_kind::text) return std::string(v);
  std::string s;
  std::size_t at = 0;
  for (std::size_t k; (k = v.find(mark, at)) != std::string_view::npos; at = k + mark.size())
    s.append(v.substr(at, k - at)) += std::to_string(n);
  return s.append(v.substr(at));
}

// The edit that a value makes of its field: a text's length and
// characters, a door type's byte (its wfc follows in the update), else the
// whole field.
static bool edit_of(const field_def &f, std::string_view v, std::vector<uint8_t> &scratch, edit &e, std::string &why) {
  if (!store_text(f, scratch.data(), v, true, why)) return false;
  const uint8_t *p = scratch.data() + f.off;
  std::size_t n = f.kind == field_kind::text ? 1u + p[0] : f.kind == field_kind::door ? 1u : f.span;
  e = {&f, std::vector<uint8_t>(p, p + n)};
  return true;
}

// Each value is parsed and checked once: once when it is the same for
// every node, else for each node, since a longer number can push a text
// past its field. The first node refused is named, and how many more.
bool edit_value(const rec_kind &k, const field_def &f, std::string_view v, const std::vector<int> *nodes,
               std::vector<edit> &each) {
  each.clear();
  std::vector<uint8_t> scratch(k.size, 0);
  std::string why;
  bool marked = v.find(mark) != std::string_view::npos;
  if (!nodes && marked) {
    report_error(exit_usage, std::string(f.name) + ": " + quote(v) + ": {node} stands for a node's number, and " +
                                 k.what + " is not a node");
    return false;
  }
  if (!nodes || !marked || f.kind != field_kind::text) {
    each.emplace_back();
    if (edit_of(f, v, scratch, each.back(), why)) return true;
    report_error(exit_usage, std::string(f.name) + ": " + why);
    return false;
  }
  std::string first;
  std::size_t refused = 0;
  each.resize(nodes->size());
  for (std::size_t i = 0; i < nodes->size(); i++) {
    int n = (*nodes)[i];
    if (!edit_of(f, node_value(f, v, n), scratch, each[i], why) && !refused++)
      first = "node " + std::to_string(n) + ": " + f.name + ": " + why;
  }
  if (!refused) return true;
  if (refused > 1) first += "; " + std::to_string(refused - 1) + " more nodes refused too";
  report_error(exit_usage, first);
  return false;
}

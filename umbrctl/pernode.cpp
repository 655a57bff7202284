// {node} in a value that set or copy gives: each node gets its own number
// there, in the text fields of a node. Only that exact text is replaced;
// every other character, braces included, stays as typed.
#include "ctl.h"

static const std::string_view MARK = "{node}";

std::string NODEVALUE(const FIELD &f, std::string_view v, int n) {
  if (f.K != TEXT) return std::string(v);
  std::string s;
  std::size_t at = 0;
  for (std::size_t k; (k = v.find(MARK, at)) != std::string_view::npos; at = k + MARK.size())
    s.append(v.substr(at, k - at)) += std::to_string(n);
  return s.append(v.substr(at));
}

// The edit that a value makes of its field: a text's length and
// characters, a door type's byte (its wfc follows in the update), else the
// whole field.
static bool EDITOF(const FIELD &f, std::string_view v, std::vector<uint8_t> &scratch, EDIT &e, std::string &why) {
  if (!PUTTEXT(f, scratch.data(), v, true, why)) return false;
  const uint8_t *p = scratch.data() + f.OFF;
  std::size_t n = f.K == TEXT ? 1u + p[0] : f.K == DOOR ? 1u : f.SPAN;
  e = {&f, std::vector<uint8_t>(p, p + n)};
  return true;
}

// Each value is parsed and checked once: once when it is the same for
// every node, else for each node, since a longer number can push a text
// past its field. The first node refused is named, and how many more.
bool EDITVALUE(const RECKIND &k, const FIELD &f, std::string_view v, const std::vector<int> *nodes,
               std::vector<EDIT> &each) {
  each.clear();
  std::vector<uint8_t> scratch(k.SIZE, 0);
  std::string why;
  bool marked = v.find(MARK) != std::string_view::npos;
  if (!nodes && marked) {
    ERR(std::string(f.NAME) + ": " + QUOTE(v) + ": {node} stands for a node's number, and " + k.WHAT +
        " is not a node");
    return false;
  }
  if (!nodes || !marked || f.K != TEXT) {
    each.emplace_back();
    if (EDITOF(f, v, scratch, each.back(), why)) return true;
    ERR(std::string(f.NAME) + ": " + why);
    return false;
  }
  std::string first;
  std::size_t refused = 0;
  each.resize(nodes->size());
  for (std::size_t i = 0; i < nodes->size(); i++) {
    int n = (*nodes)[i];
    if (!EDITOF(f, NODEVALUE(f, v, n), scratch, each[i], why) && !refused++)
      first = "node " + std::to_string(n) + ": " + f.NAME + ": " + why;
  }
  if (!refused) return true;
  if (refused > 1) first += "; " + std::to_string(refused - 1) + " more nodes refused too";
  ERR(first);
  return false;
}

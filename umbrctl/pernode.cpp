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

// The verdict on a value before anything is read: once when it is the same
// for every node, else for each node, since a longer number can push a
// text past its field. The first node refused is named, and how many more.
bool CHECKVALUE(const RECKIND &k, const FIELD &f, std::string_view v, const std::vector<int> *nodes) {
  std::vector<uint8_t> scratch(k.SIZE, 0);
  std::string why;
  bool marked = v.find(MARK) != std::string_view::npos;
  if (!nodes && marked) {
    ERR(std::string(f.NAME) + ": " + QUOTE(v) + ": {node} stands for a node's number, and " + k.WHAT +
        " is not a node");
    return false;
  }
  if (!nodes || !marked || f.K != TEXT) {
    if (PUTTEXT(f, scratch.data(), v, true, why)) return true;
    ERR(std::string(f.NAME) + ": " + why);
    return false;
  }
  std::string first;
  std::size_t refused = 0;
  for (int n : *nodes)
    if (!PUTTEXT(f, scratch.data(), NODEVALUE(f, v, n), true, why) && !refused++)
      first = "node " + std::to_string(n) + ": " + f.NAME + ": " + why;
  if (!refused) return true;
  if (refused > 1) first += "; " + std::to_string(refused - 1) + " more nodes refused too";
  ERR(first);
  return false;
}

// Where each screen puts its rows, 1-based as Session::row takes them. The
// rows are read from umbrsetup's own tables of its screens' lines, so that
// a line added to a screen moves every test with it. An unknown key throws:
// a typo fails its test rather than reading row 0.
#pragma once
#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "screen_rows.h"

namespace term {

template <std::size_t n>
constexpr int LineRow(const screens::screen_line (&t)[n], char key) {
  int r = screens::row_of(t, key);
  if (r == 0) throw std::invalid_argument("no row for this key");
  return r;
}
template <std::size_t n>
constexpr int LineRow(const screens::screen_line (&t)[n], screens::line kind) {
  int r = screens::row_of(t, kind);
  if (r == 0) throw std::invalid_argument("no such line");
  return r;
}

// The node screen: its fields, the node steps and Quit, then the node's
// number ("Editing node: N") and the title.
constexpr int NodeRow(char key) { return LineRow(screens::node_lines, key); }
constexpr int NodeFooterRow() { return LineRow(screens::node_lines, screens::line::editing); }
constexpr int NodeTitleRow() { return LineRow(screens::node_lines, screens::line::title); }
// Whether the node screen takes key, shown or not.
constexpr bool NodeHasKey(char key) {
  for (const screens::screen_line &l : screens::node_lines)
    if (l.key == key) return true;
  return false;
}
// Rows above the title that hold nothing.
constexpr bool NodeBlankRow(int r) {
  return r >= 1 && r <= static_cast<int>(std::size(screens::node_lines)) &&
         screens::node_lines[static_cast<std::size_t>(r - 1)].kind == screens::line::blank;
}

// The door type chooser, which is no table of lines: its question, a blank
// row, the four types.
constexpr int DoorQuestionRow() { return 1; }
constexpr int DoorRow(char digit) {
  if (digit < '1' || digit > '4') throw std::invalid_argument("no row for this key");
  return 3 + (digit - '1');
}

constexpr int MenuRow(char key) { return LineRow(screens::menu_lines, key); }
constexpr int MenuTitleRow() { return LineRow(screens::menu_lines, screens::line::title); }
constexpr int GameRow(char key) { return LineRow(screens::game_lines, key); }
constexpr int MaintHeadingRow() { return LineRow(screens::maint_lines, screens::line::heading); }
constexpr int MaintRow(char key) { return LineRow(screens::maint_lines, key); }

}  // namespace term

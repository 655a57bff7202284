// Where each screen puts its rows, 1-based as Session::row takes them, so
// that a row added to a screen moves every test by an edit here alone.
// An unknown key throws: a typo fails its test rather than reading row 0.
#pragma once
#include <stdexcept>
#include <string_view>

namespace term {

// The row of key in a screen's keys, one a row from row first; a blank
// stands for a row without a key.
constexpr int KeyRow(std::string_view keys, char key, int first) {
  std::size_t at = keys.find(key);
  if (key == ' ' || at == std::string_view::npos) throw std::invalid_argument("no row for this key");
  return first + static_cast<int>(at);
}

// The node screen: its fields, the node steps and Quit, then the node's
// number ("Editing node: N") and the title below two blank rows.
constexpr std::string_view NODE_KEYS = "ABDEFJKLM [] Q";
constexpr int NodeRow(char key) { return KeyRow(NODE_KEYS, key, 1); }
constexpr int NodeFooterRow() { return NodeRow('Q') + 3; }
constexpr int NodeTitleRow() { return NodeFooterRow() + 1; }
// Rows above the title that hold nothing.
constexpr bool NodeBlankRow(int r) {
  if (r < 1 || r >= NodeFooterRow()) return false;
  return r > static_cast<int>(NODE_KEYS.size()) || NODE_KEYS[static_cast<std::size_t>(r - 1)] == ' ';
}

// The door type chooser: its question, a blank row, the four types.
constexpr int DoorQuestionRow() { return 1; }
constexpr int DoorRow(char digit) { return KeyRow("  1234", digit, 1); }

// The main menu: its entries, a blank row, Quit, and the title below a
// blank row.
constexpr int MenuRow(char key) { return KeyRow("ABGLRD Q", key, 1); }
constexpr int MenuTitleRow() { return MenuRow('Q') + 2; }

// The game screen: the formula, the stat bar, the six recoveries, Quit
// below a blank row.
constexpr int GameRow(char key) { return KeyRow("ABCDEFGH Q", key, 1); }

// The maintenance screen: its heading, the switch, Quit below two blank rows.
constexpr int MaintHeadingRow() { return 1; }
constexpr int MaintRow(char key) { return KeyRow(" A  Q", key, 1); }

}  // namespace term

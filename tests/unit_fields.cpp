// The field table against what it must agree with: the records it covers,
// and the field lists that umbrctl's manual page prints.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fields.h"

namespace {

// ---- the tiling check itself, on a four-byte record

constexpr field_def ok4[] = {
    {.name = "t", .kind = field_kind::text, .off = 0, .size = 2, .span = 3},
    {.name = "f", .kind = field_kind::flag, .off = 3, .size = 1, .span = 1}};
// The text covers bytes 0 and 1 and the flag byte 3, so byte 2 belongs to no field.
constexpr field_def gap[] = {
    {.name = "t", .kind = field_kind::text, .off = 0, .size = 1, .span = 2},
    {.name = "f", .kind = field_kind::flag, .off = 3, .size = 1, .span = 1}};
// Byte 2 is claimed by both fields, although the last one still ends exactly at 4.
constexpr field_def overlap[] = {
    {.name = "t", .kind = field_kind::text, .off = 0, .size = 2, .span = 3},
    {.name = "w", .kind = field_kind::word, .off = 2, .size = 2, .span = 2}};
// The word starts where the text ends but runs over bytes 3 and 4, one beyond the record.
constexpr field_def past[] = {
    {.name = "t", .kind = field_kind::text, .off = 0, .size = 2, .span = 3},
    {.name = "w", .kind = field_kind::word, .off = 3, .size = 2, .span = 2}};
constexpr field_def twice[] = {
    {.name = "b", .kind = field_kind::bytes, .off = 0, .size = 4, .span = 4},
    {.name = "f", .kind = field_kind::flag, .off = 0, .size = 1, .span = 1}};
// The offsets and spans cover four bytes without a gap; only the text's span is wrong, as 3
// characters need 4 bytes.
constexpr field_def no_length[] = {
    {.name = "t", .kind = field_kind::text, .off = 0, .size = 3, .span = 3},
    {.name = "f", .kind = field_kind::flag, .off = 3, .size = 1, .span = 1}};
// Here too the spans add up to 4, so only comparing a flag's span with its size of 1 can refuse
// it.
constexpr field_def wide_flag[] = {
    {.name = "t", .kind = field_kind::text, .off = 0, .size = 1, .span = 2},
    {.name = "f", .kind = field_kind::flag, .off = 2, .size = 1, .span = 2}};

template <std::size_t n>
constexpr bool tiles4(const field_def (&f)[n]) {
  return tiles({"test", f, static_cast<int>(n), 4, rec_id::node, nullptr});
}

TEST(FieldTable, TilingCheckRefusesEveryFault) {
  // Checked by the compiler, so a refusal of the sound table stops the build instead of failing a
  // test.
  static_assert(tiles4(ok4));
  EXPECT_FALSE(tiles4(gap));
  EXPECT_FALSE(tiles4(overlap));
  EXPECT_FALSE(tiles4(past));
  EXPECT_FALSE(tiles4(twice));
  EXPECT_FALSE(tiles4(no_length)) << "a text's length byte is part of it";
  EXPECT_FALSE(tiles4(wide_flag));
}

// ---- the lists in the manual page

std::string Read(const std::string &name) {
  std::ifstream f(std::string(SOURCE_DIR) + "/" + name);
  std::stringstream s;
  // A file that can't be opened gives an empty string, which the caller notices when its heading
  // isn't found.
  s << f.rdbuf();
  return s.str();
}

// The table's names, a text's capacity or a byte area's length in brackets,
// as the manual page gives them.
std::vector<std::string> Names(const rec_kind &k, bool sizes) {
  std::vector<std::string> v;
  for (int i = 0; i < k.nfields; i++) {
    const field_def &f = k.fields[i];
    bool sized = sizes && (f.kind == field_kind::text || f.kind == field_kind::bytes);
    // The size leaves out a text's length byte: size 2 with span 3 gives "t (2)".
    v.push_back(f.name + (sized ? " (" + std::to_string(f.size) + ")" : std::string()));
  }
  return v;
}

std::vector<std::string> DoorKeys() {
  std::vector<std::string> v;
  for (auto &t : door_types) v.push_back(t.key);
  return v;
}

// One argument of a .B or .BR line, font by font: bold, then roman, and so on.
struct run {
  bool bold;
  std::string text;
};

std::vector<run> Runs(const std::string &line) {
  std::vector<run> r;
  // The escaped hyphen "\\-" read as "-", built by appending.
  std::string s;
  s.reserve(line.size());
  // Only a backslash right before a hyphen is dropped; other escapes stay as they are.
  for (std::size_t i = 0; i < line.size(); i++)
    if (!(line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '-')) s += line[i];
  bool macro = s.rfind(".B ", 0) == 0 || s.rfind(".BR ", 0) == 0;
  // Any other line is a single roman run, so headings and sizes in plain text are still seen.
  if (!macro) return {{false, s}};
  bool alternate = s[2] == 'R';
  std::size_t i = s.find(' ');
  for (bool bold = true; i < s.size();) {
    while (i < s.size() && s[i] == ' ') i++;
    if (i >= s.size()) break;
    // A quoted argument keeps its spaces: .BR t " (2 bytes)" gives bold "t", then roman " (2
    // bytes)".
    std::size_t end = s[i] == '"' ? s.find('"', i + 1) : s.find(' ', i);
    if (end == std::string::npos) end = s.size();
    r.push_back({bold, s[i] == '"' ? s.substr(i + 1, end - i - 1) : s.substr(i, end - i)});
    // Steps over the closing quote too. If that quote is absent, i ends up one past the size,
    // which the loop's condition also stops on.
    i = end + (s[i] == '"');
    if (alternate) bold = !bold;
  }
  return r;
}

// "(36 characters)", "(40)", "(2 bytes)" or "(1 byte)" at the start: the
// number, else -1.
long Size(const std::string &t) {
  std::size_t i = t.find_first_not_of(' ');
  if (i == std::string::npos || t[i] != '(') return -1;
  // An end equal to i means no digit followed the parenthesis; npos means nothing followed the
  // digits.
  std::size_t end = t.find_first_not_of("0123456789", ++i);
  if (end == i || end == std::string::npos) return -1;
  std::string rest = t.substr(end);
  if (rest.rfind(")", 0) != 0 && rest.rfind(" characters)", 0) != 0 && rest.rfind(" bytes)", 0) != 0 &&
      rest.rfind(" byte)", 0) != 0)
    return -1;
  return std::stol(t.substr(i, end - i));
}

TEST(FieldTable, ManualPageListsTheTablesFields) {
  std::string m = Read("docs/umbrctl.1");
  // Searching from + 1 keeps the section from finding its own heading. If it is the last section,
  // to is npos and substr stops at the end of the page.
  std::size_t from = m.find("\n.SH FIELDS\n"), to = m.find("\n.SH ", from + 1);
  ASSERT_NE(from, std::string::npos);
  std::istringstream in(m.substr(from + 1, to - from - 1));
  // Bold words before the first record heading are ignored, since now is still null.
  std::vector<std::string> node, game, maint, *now = nullptr;
  for (std::string line; std::getline(in, line);) {
    for (auto &run : Runs(line)) {
      if (!run.bold) {
        if (run.text.find("Node:") != std::string::npos) now = &node;
        if (run.text.find("Game:") != std::string::npos) now = &game;
        if (run.text.find("Maint:") != std::string::npos) now = &maint;
        long n = Size(run.text);
        // The size joins the name listed last, even from a later line, so "t" followed by "(2
        // bytes)" becomes "t (2)".
        if (n >= 0 && now && !now->empty()) now->back() += " (" + std::to_string(n) + ")";
      } else if (now) {
        now->push_back(run.text);
      }
    }
  }
  // Whole vectors are compared, so the page must also keep the table's order.
  EXPECT_EQ(node, Names(node_kind, true));
  EXPECT_EQ(game, Names(game_kind, true));
  EXPECT_EQ(maint, Names(maint_kind, true));

  // door-type's values
  std::size_t at = m.find("\n.B door\\-type\n");
  ASSERT_NE(at, std::string::npos);
  at += std::string("\n.B door\\-type\n").size();
  std::vector<std::string> keys;
  // Only the one line after the heading is read, and its roman separators are skipped.
  for (auto &run : Runs(m.substr(at, m.find('\n', at) - at)))
    if (run.bold) keys.push_back(run.text);
  EXPECT_EQ(keys, DoorKeys());
}

}  // namespace

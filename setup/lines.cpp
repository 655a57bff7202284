// The screens painted from their lines.
#include "lines.h"

#include <string>

#include "app.h"
#include "console.h"
#include "current.h"
#include "doortypes.h"
#include "setup.h"

using screens::act;
using screens::line;
using screens::show;

std::string value_text(const rec_kind &k, const screen_line &l) {
  const field_def *f = screens::value_field(l);
  switch (l.how) {
    case show::none:
    case show::empty: return {};
    case show::text:
    case show::formula: return std::string(text_of(k, *f));
    case show::yup: return number_of(k, *f) ? "Yup!" : "Nope!";
    case show::truth: return number_of(k, *f) ? "True" : "False";
    case show::door_name: {
      const door_type_info *t = door_type_of(number_of(k, *f));
      return t ? t->name : "";  // an unknown type is shown as nothing, not corrected
    }
    case show::door_path:
      return door_path_shown(number_of(k, *l.field)) ? std::string(text_of(k, *f)) : "Not needed";
    case show::number: return std::to_string(number_of(k, *f));
    case show::seconds: return std::to_string(number_of(k, *f)) + " s";
    case show::delay: return number_of(k, *f) ? std::to_string(number_of(k, *f)) + " ms" : "Nope!";
  }
  return {};
}

// The formula gets what is left of its row and no more: a longer one is cut
// at the edge so that the rows below keep their places. Writing the last
// column already moves the cursor to the next row, which then needs no line
// end. A narrower terminal than 80 columns shows part of the 80-column row.
static void paint_formula(std::string_view text, int col, int row) {
  GOTOXY(col, row);
  int room = (screen_width() < 80 ? 80 : screen_width()) - where_x() + 1;
  if (room < 0) room = 0;
  if (text.size() > static_cast<std::size_t>(room)) text = text.substr(0, static_cast<std::size_t>(room));
  write_text(text);
}

void paint_lines(const rec_kind &k, screen_lines t) {
  std::size_t last = t.size();
  while (last > 0 && t[last - 1].kind == line::unseen) last--;
  for (std::size_t i = 0; i < last; i++) {
    const screen_line &l = t[i];
    int row = static_cast<int>(i) + 1;
    switch (l.kind) {
      case line::entry:
        entry(l.key, l.label);
        if (l.how != show::none) TEXTCOLOR(15);
        if (l.how == show::formula) {
          paint_formula(value_text(k, l), l.at, row);
          if (where_y() == row) write_line();
          continue;
        }
        write_text(value_text(k, l));
        break;
      case line::step:  // the node steps have white labels
        TEXTCOLOR(2);
        write_text(l.key);
        TEXTCOLOR(15);
        write_text(l.label);
        break;
      case line::heading:
        TEXTCOLOR(15);
        write_text(l.label);
        break;
      case line::editing:
        TEXTCOLOR(4);
        write_text(l.label);
        write_text(std::to_string(I));
        break;
      case line::title:
        TEXTCOLOR(8);
        write_text(l.label);
        break;
      case line::blank:
      case line::unseen: break;
    }
    if (i + 1 < last) write_line();
  }
}

std::string keys_of(screen_lines t) {
  std::string keys;
  for (const screen_line &l : t)
    if (l.key && l.does != act::none) keys += l.key;
  return keys;
}

const screen_line *line_of(screen_lines t, int key) {
  for (const screen_line &l : t)
    if (key && l.key == key) return &l;
  return nullptr;
}

int row_in(screen_lines t, const screen_line &l) { return static_cast<int>(&l - t.data()) + 1; }

void open_field(screen_lines t, const screen_line &l) {
  int row = row_in(t, l);
  GOTOXY(l.at, row);
  STRINPUT(l.width);
  if (l.how == show::delay) write_text(" ms");
  GOTOXY(l.at + 1, row);
}

// Each text with its length before it, so that no two views run together.
std::string view_of(const rec_kind &k, screen_lines t) {
  std::string v;
  for (const screen_line &l : t) {
    std::string s = value_text(k, l);
    v += std::to_string(s.size());
    v += ':';
    v += s;
  }
  return v;
}

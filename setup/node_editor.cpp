// The node screen: every field of the current node's record, one key each,
// saved at once; "[" and "]" step to the neighbouring nodes.
#include <string>

#include "app.h"
#include "console.h"
#include "current.h"
#include "doorpath.h"
#include "doortypes.h"
#include "fields.h"
#include "lines.h"
#include "setup.h"

using screens::act;

static const char create_question[] = "Create directory?";

void ECRIT() {
  CLRSCR();
  TEXTBACKGROUND(0);
  TEXTCOLOR(2);
  CLRSCR();
  paint_lines(node_kind, screens::node_lines);
}

// The node screen with line's field open, from the records as the files
// hold them.
static void paint_open(const void *line) {
  show_files(screen_id::node);
  ECRIT();
  open_field(screens::node_lines, *static_cast<const screen_line *>(line));
}

// Line l's field opened, and up to n characters read there, typed first.
static std::string read_field(const screen_line &l, std::size_t n, std::string_view typed = {}) {
  open_field(screens::node_lines, l);
  live_screen live = live_of(screen_id::node, paint_open, &l);
  return read_line(n, &live, typed);
}

// "Create directory?" under the path that was typed on the path's line.
struct path_question {
  const screen_line *line;
  std::string_view typed;
};

static void paint_question(const void *ctx) {
  const auto &q = *static_cast<const path_question *>(ctx);
  paint_open(q.line);
  write_line(q.typed);
  yes_no_question(create_question, true);
}

// A path that the door-path rule refuses (no room for its closing "/", or
// not ASCII) rings the bell, and the field opens again holding what was
// typed, so that the sysop can shorten or correct it. Nothing is stored
// until a path is taken; there is no way out but a path.
static void path_entry(const screen_line &l) {
  std::string t;
  for (std::string typed;;) {
    t = read_field(l, 255, typed);
    typed = t;
    if (door_path(t) == door_path_rule::ok) break;
    ECRIT();
    beep();
  }
  const field_def &path = *screens::value_field(l);
  put_text(node_kind, path, t);
  // The question follows the echo, in the grey the field left set.
  std::string stored(text_of(node_kind, path));
  if (FDIREXISTS(stored)) return;
  path_question q{.line = &l, .typed = t};
  live_screen live = live_of(screen_id::node, paint_question, &q);
  live_wait under(&live);
  if (IYESNO(create_question, true)) FCREATEDIR(stored, true);
}

// One node down or up. Only the bound ahead is checked, so a node beyond the
// bounds from the command line can still step back in. The current node is
// saved first and the new one always loaded, even when the number stays.
static void step(int by) {
  SAVECFG();
  int n = I + by;
  if (by < 0 ? n >= 0 : n <= 9999) I = static_cast<int16_t>(n);
  LOADCFG();
}

void NODE() {
  static const std::string keys = keys_of(screens::node_lines);
  for (bool done = false; !done;) {
    show_files(screen_id::node);
    ECRIT();
    const screen_line *l = line_of(screens::node_lines, screen_key(keys, screen_id::node));
    if (!l) continue;  // a change from elsewhere: only the repaint
    const field_def *f = screens::value_field(*l);
    switch (l->does) {
      case act::text_entry: put_text(node_kind, *f, read_field(*l, f->size)); break;
      case act::number_entry: put_number(node_kind, *f, num_unsigned(read_field(*l, 255))); break;
      case act::toggle: put_number(node_kind, *f, number_of(node_kind, *f) ? 0 : 1); break;
      case act::path_entry: path_entry(*l); break;
      case act::door_chooser: SETDOOR(); break;
      case act::local_node: choose_door(door_local); break;
      case act::quit: CLRSCR(); done = true; break;
      case act::step_back: step(-1); continue;
      case act::step_on: step(1); continue;
      default: continue;  // C, G, H, I: only the repaint
    }
    SAVECFG();
  }
}

// The node screen: every field of the current node's record, one key each,
// saved at once; "[" and "]" step to the neighbouring nodes.
#include <string>

#include "app.h"
#include "console.h"
#include "current.h"
#include "doorpath.h"
#include "fields.h"
#include "lines.h"
#include "setup.h"

using screens::act;

void ECRIT() {
  CLRSCR();
  TEXTBACKGROUND(0);
  TEXTCOLOR(2);
  CLRSCR();
  paint_lines(node_kind, screens::node_lines);
}

static const screen_line *open_line;  // the line whose field is open

static void open_line_field(const screen_line &l) {
  open_line = &l;
  open_field(screens::node_lines, l);
}

// The screen with the open field, after a resize.
static void field_again() {
  ECRIT();
  open_field(screens::node_lines, *open_line);
}

// A path that the door-path rule refuses (no room for its closing "/", or
// not ASCII) rings the bell, and the field opens again holding what was
// typed, so that the sysop can shorten or correct it. Nothing is stored
// until a path is taken; there is no way out but a path.
static void path_entry(const screen_line &l) {
  std::string t;
  for (std::string typed;;) {
    open_line_field(l);
    t = read_line(255, field_again, typed);
    typed = t;
    if (door_path(t) == door_path_rule::ok) break;
    ECRIT();
    beep();
  }
  const field_def &path = *screens::value_field(l);
  put_text(node_kind, path, t);
  // The question follows the echo, in the grey the field left set.
  std::string stored(text_of(node_kind, path));
  if (!FDIREXISTS(stored) && IYESNO("Create directory?", true)) FCREATEDIR(stored, true);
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
      case act::text_entry: open_line_field(*l); put_text(node_kind, *f, read_line(f->size, field_again)); break;
      case act::number_entry: open_line_field(*l); put_number(node_kind, *f, num_unsigned(read_line(255, field_again))); break;
      case act::toggle: put_number(node_kind, *f, number_of(node_kind, *f) ? 0 : 1); break;
      case act::path_entry: path_entry(*l); break;
      case act::door_chooser: SETDOOR(); break;
      case act::local_node: choose_door(3); break;
      case act::quit: CLRSCR(); done = true; break;
      case act::step_back: step(-1); continue;
      case act::step_on: step(1); continue;
      default: continue;  // C, G, H, I: only the repaint
    }
    SAVECFG();
  }
}

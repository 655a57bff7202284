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
  paint_lines(NODEKIND, screens::NODE_LINES);
}

static const screen_line *open_line;  // the line whose field is open

static void open_line_field(const screen_line &l) {
  open_line = &l;
  open_field(screens::NODE_LINES, l);
}

// The screen with the open field, after a resize.
static void FIELDAGAIN() {
  ECRIT();
  open_field(screens::NODE_LINES, *open_line);
}

// A path that the door-path rule refuses (no room for its closing "/", or
// not ASCII) rings the bell, and the field opens again holding what was
// typed, so that the sysop can shorten or correct it. Nothing is stored
// until a path is taken; there is no way out but a path.
static void PATHENTRY(const screen_line &l) {
  std::string t;
  for (std::string typed;;) {
    open_line_field(l);
    t = READLN(255, FIELDAGAIN, typed);
    typed = t;
    if (DOORPATH(t) == DP_OK) break;
    ECRIT();
    BEEP();
  }
  const FIELD &path = *screens::value_field(l);
  put_text(NODEKIND, path, t);
  // The question follows the echo, in the grey the field left set.
  std::string stored(text_of(NODEKIND, path));
  if (!FDIREXISTS(stored) && IYESNO("Create directory?", true)) FCREATEDIR(stored, true);
}

// One node down or up. Only the bound ahead is checked, so a node beyond the
// bounds from the command line can still step back in. The current node is
// saved first and the new one always loaded, even when the number stays.
static void STEP(int by) {
  SAVECFG();
  int n = I + by;
  if (by < 0 ? n >= 0 : n <= 9999) I = static_cast<int16_t>(n);
  LOADCFG();
}

void NODE() {
  static const std::string keys = keys_of(screens::NODE_LINES);
  for (bool done = false; !done;) {
    SHOWFILES(SC_NODE);
    ECRIT();
    const screen_line *l = line_of(screens::NODE_LINES, SCREENKEY(keys, SC_NODE));
    if (!l) continue;  // a change from elsewhere: only the repaint
    const FIELD *f = screens::value_field(*l);
    switch (l->does) {
      case act::text_entry: open_line_field(*l); put_text(NODEKIND, *f, READLN(f->SIZE, FIELDAGAIN)); break;
      case act::number_entry: open_line_field(*l); put_number(NODEKIND, *f, NUMUNSIGNED(READLN(255, FIELDAGAIN))); break;
      case act::toggle: put_number(NODEKIND, *f, number_of(NODEKIND, *f) ? 0 : 1); break;
      case act::path_entry: PATHENTRY(*l); break;
      case act::door_chooser: SETDOOR(); break;
      case act::local_node: CHOOSEDOOR(3); break;
      case act::quit: CLRSCR(); done = true; break;
      case act::step_back: STEP(-1); continue;
      case act::step_on: STEP(1); continue;
      default: continue;  // C, G, H, I: only the repaint
    }
    SAVECFG();
  }
}

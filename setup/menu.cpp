// The main menu: one key per entry, and the node's delay typed in place.
#include <string>

#include "app.h"
#include "console.h"
#include "current.h"
#include "fields.h"
#include "lines.h"
#include "setup.h"

using screens::act;

void ECRIT3() {
  CLRSCR();
  paint_lines(NODEKIND, screens::MENU_LINES);
}

static const screen_line *open_line;  // the line whose field is open

static void paint_open() {
  ECRIT3();
  open_field(screens::MENU_LINES, *open_line);
}

void MAINMENU() {
  static const std::string keys = keys_of(screens::MENU_LINES);
  for (bool quit = false; !quit;) {
    SHOWFILES(SC_MENU);
    ECRIT3();
    const screen_line *l = line_of(screens::MENU_LINES, SCREENKEY(keys, SC_MENU));
    if (!l) continue;
    switch (l->does) {
      case act::node_screen: SHOWFILES(SC_NODE); ECRIT(); NODE(); break;
      case act::maint_screen: SHOWFILES(SC_MAINT); ECRIT2(); MAINT(); break;
      case act::game_screen: ECRIT4(); break;
      case act::number_entry:
        open_line = l;
        open_field(screens::MENU_LINES, *l);
        put_number(NODEKIND, *screens::value_field(*l), NUMUNSIGNED(READLN(255, paint_open)));
        SAVECFG();
        break;
      case act::lockfile: UPDATELOCKFILE(); break;
      case act::reset: RESETALL(); break;
      case act::quit: quit = true; break;
      default: break;
    }
  }
}

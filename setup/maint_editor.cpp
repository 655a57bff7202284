// The maintenance screen: one switch, toggled and saved by A.
#include "app.h"
#include "console.h"
#include "current.h"
#include "fields.h"
#include "lines.h"
#include "setup.h"

using screens::act;

void ECRIT2() {
  CLRSCR();
  TEXTBACKGROUND(0);
  paint_lines(MAINTKIND, screens::MAINT_LINES);
}

void MAINT() {
  static const std::string keys = keys_of(screens::MAINT_LINES);
  for (bool quit = false; !quit;) {
    SHOWFILES(SC_MAINT);
    ECRIT2();
    const screen_line *l = line_of(screens::MAINT_LINES, SCREENKEY(keys, SC_MAINT));
    if (!l) continue;
    const FIELD *f = screens::value_field(*l);
    switch (l->does) {
      case act::toggle:
        put_number(MAINTKIND, *f, number_of(MAINTKIND, *f) ? 0 : 1);
        SAVEMAINT();
        break;
      case act::quit: quit = true; break;  // every change is already saved
      default: break;
    }
  }
}

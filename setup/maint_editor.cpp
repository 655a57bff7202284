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
  paint_lines(maint_kind, screens::maint_lines);
}

void MAINT() {
  // The table is constexpr, so the key set is built once and serves every later visit.
  static const std::string keys = keys_of(screens::maint_lines);
  for (bool quit = false; !quit;) {
    show_files(screen_id::maint);
    ECRIT2();
    const screen_line *l = line_of(screens::maint_lines, screen_key(keys, screen_id::maint));
    // Key 0, returned when another program changed the record, finds no line, so the loop reads
    // and paints again.
    if (!l) continue;
    const field_def *f = screens::value_field(*l);
    switch (l->does) {
      case act::toggle:
        // Any nonzero value counts as on: a stored 2 becomes 0, and the next press makes it 1.
        put_number(maint_kind, *f, number_of(maint_kind, *f) ? 0 : 1);
        SAVEMAINT();
        break;
      case act::quit: quit = true; break;  // every change is already saved
      default: break;
    }
  }
}

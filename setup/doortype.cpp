// The door type chooser: one of four digits, no way out without a pick.
#include "app.h"
#include "console.h"
#include "current.h"
#include "doortypes.h"
#include "fields.h"
#include "lines.h"
#include "mudvar.h"
#include "setup.h"

void SETDOOR() {
  CLRSCR();
  TEXTCOLOR(4);
  WRITELN("Choose a door type...");
  WRITELN();
  for (int k = 0; k < 4; k++) {
    TEXTCOLOR(2);
    WRITE(static_cast<char>('1' + k));
    TEXTCOLOR(4);
    WRITELN(DOORTYPES[k].CHOICE);
  }
  WRITELN();
  CHOOSEDOOR(static_cast<uint8_t>(KEYIN("1234") - '0'));
}

// The type rewrites WFC even when it stays. The save writes WFC before
// DOORTYPE (the update writes a door type last), so that the game, which
// reads without a lock, never finds the new type with the old wfc.
void CHOOSEDOOR(uint8_t t) {
  TCONFIGREC next = CFG;
  auto *b = reinterpret_cast<uint8_t *>(&next);
  PUTDOORTYPE(b, t, WFC_ALWAYS);
  const screen_line &l = screens::NODE_LINES[screens::row_of(screens::NODE_LINES, 'L') - 1];
  for (const FIELD *f : {l.field, l.also}) put_field(NODEKIND, *f, b + f->OFF, f->SPAN);
}

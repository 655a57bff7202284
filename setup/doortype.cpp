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
  write_line("Choose a door type...");
  write_line();
  for (int k = 0; k < 4; k++) {
    TEXTCOLOR(2);
    write_text(static_cast<char>('1' + k));
    TEXTCOLOR(4);
    write_line(door_types[k].choice);
  }
  write_line();
  // One key acts at once here, and no record shows: the node's is read
  // again while the chooser waits, as on the node screen.
  choose_door(static_cast<uint8_t>(screen_key("1234", screen_id::door) - '0'));
}

// The type rewrites WFC even when it stays. The save writes WFC before
// DOORTYPE (the update writes a door type last), so that the game, which
// reads without a lock, never finds the new type with the old wfc.
void choose_door(uint8_t t) {
  TCONFIGREC next = CFG;
  auto *b = reinterpret_cast<uint8_t *>(&next);
  put_door_type(b, t, door_wfc_rule::always);
  for (const field_def *f : {screens::field_of(node_kind, "wfc"), screens::field_of(node_kind, "door-type")})
    put_field(node_kind, *f, b + f->off, f->span);
}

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
  paint_lines(node_kind, screens::menu_lines);
}

// The menu with line's field open, from the records as the files hold them.
static void paint_open(const void *line) {
  // The records are read before the painting so that it shows fresh values; the field opens last
  // because that leaves the cursor where typing goes on.
  show_files(screen_id::menu);
  ECRIT3();
  open_field(screens::menu_lines, *static_cast<const screen_line *>(line));
}

void main_menu() {
  static const std::string keys = keys_of(screens::menu_lines);
  for (bool quit = false; !quit;) {
    // Set again on every pass, since the node, maintenance and game entries change it; a delay
    // saved after a visit to one of them would otherwise carry that screen's name.
    journaled.command = "menu";
    show_files(screen_id::menu);
    ECRIT3();
    const screen_line *l = line_of(screens::menu_lines, screen_key(keys, screen_id::menu));
    if (!l) continue;
    switch (l->does) {
      case act::node_screen: journaled.command = "node"; show_files(screen_id::node); ECRIT(); NODE(); break;
      case act::maint_screen: journaled.command = "maint"; show_files(screen_id::maint); ECRIT2(); MAINT(); break;
      // Unlike ECRIT and ECRIT2, which only paint, ECRIT4 is the whole editor, so no second call
      // follows.
      case act::game_screen: journaled.command = "game"; ECRIT4(); break;
      case act::number_entry: {
        open_field(screens::menu_lines, *l);
        // l points into the constexpr table, so paint_open can still use it whenever read_line has
        // to repaint.
        live_screen live = live_of(screen_id::menu, paint_open, l);
        put_number(node_kind, *screens::value_field(*l), num_unsigned(read_line(255, &live)));
        SAVECFG();
        break;
      }
      case act::lockfile: UPDATELOCKFILE(); break;
      case act::reset: RESETALL(); break;
      case act::quit: quit = true; break;
      default: break;
    }
  }
}

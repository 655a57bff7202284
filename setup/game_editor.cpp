// The game settings screen: the build-points formula, the stat bar and the
// six recovery intervals, each edited in place and saved at once.
#include <string>

#include "app.h"
#include "console.h"
#include "current.h"
#include "fields.h"
#include "lines.h"
#include "setup.h"

using screens::act;

void paint4() {
  CLRSCR();
  paint_lines(game_kind, screens::game_lines);
}

// Help meant for the rows from top down to 25 moves up on a shorter terminal
// just enough that its last row is the terminal's last.
static int help_row(int top, int rows) {
  int room = screen_height() - rows + 1;
  return top < room ? top : room < 1 ? 1 : room;
}

// The open line's help at the foot of the screen: the formula's four lines
// run on from row 22, a number's two are placed on rows 24 and 25.
static void paint_help(const screen_line &open) {
  int n = 0;
  while (n < 4 && open.help[n]) n++;
  int top = help_row(26 - n, n);
  GOTOXY(1, top);
  for (int k = 0; k < n; k++) {
    if (k && open.does == act::text_entry) write_line();
    if (k && open.does != act::text_entry) GOTOXY(1, top + k);
    write_text(open.help[k]);
  }
}

// The screen with line's field open, from the records as the files hold
// them: the help finds its rows for the size of the moment.
static void paint_open(const void *line) {
  const auto &l = *static_cast<const screen_line *>(line);
  show_files(screen_id::game);
  paint4();
  paint_help(l);
  open_field(screens::game_lines, l);
}

// The formula: the game reads it, any text goes.
static void edit_text(const screen_line &l) {
  paint_help(l);
  open_field(screens::game_lines, l);
  const field_def &f = *screens::value_field(l);
  live_screen live = live_of(screen_id::game, paint_open, &l);
  put_text(game_kind, f, read_line(f.size, &live));
}

// A number above 255 is refused with the terminal's bell: the field is
// drawn again and the setting keeps its value until a line in range comes.
static void edit_number(const screen_line &l) {
  paint_help(l);
  live_screen live = live_of(screen_id::game, paint_open, &l);
  uint32_t v;
  for (;;) {
    open_field(screens::game_lines, l);
    v = num_unsigned(read_line(255, &live));
    if (v <= 255) break;
    beep();
  }
  put_number(game_kind, *screens::value_field(l), v);
}

void ECRIT4() {
  static const std::string keys = keys_of(screens::game_lines);
  for (bool q4 = false; !q4;) {
    show_files(screen_id::game);
    paint4();
    const screen_line *l = line_of(screens::game_lines, screen_key(keys, screen_id::game));
    if (!l) continue;
    const field_def *f = screens::value_field(*l);
    switch (l->does) {
      case act::text_entry: edit_text(*l); break;
      case act::number_entry: edit_number(*l); break;
      case act::toggle: put_number(game_kind, *f, number_of(game_kind, *f) ? 0 : 1); break;
      default: q4 = true; continue;  // Q or Escape: nothing to save, every change already was
    }
    SAVECFG3();
  }
}

// Inside the console: the output buffer and the shadow of the screen.
#pragma once
#include <cstdint>
#include <string>

#include "console.h"

struct screen_cell {
  uint8_t ch, fg, bg;
};

extern std::string out_buf;
void screen_size();
void screen_finish();  // the terminal's own colours back before the program ends
// The cursor to column 1 of the row below the painted screen; on a full
// terminal a line feed on its last row.
std::string screen_below();
void redraw();  // the screen painted anew from the shadow
// The shadow painted anew through paint(ctx), none of it sent, then the
// whole screen from it as redraw sends it.
void redraw_through(void (*paint)(const void *ctx), const void *ctx);
void repaint();  // after a resize or a stop: the live screen, or redraw
void follow_live();  // the live screen woken by its watch: the cells that changed
// The live screen of the wait, or null.
extern const live_screen *live_now;
// Paints through paint(ctx) into the shadow without sending it, then sends
// only the cells that changed, row keep_row left as it was (0: none), and
// puts the cursor back. A paint that finds a new size goes out whole.
void paint_changes(void (*paint)(const void *ctx), const void *ctx, int keep_row);
screen_cell cell_at(int x, int y);
void put_cell(int x, int y, screen_cell c);  // redraws one cell; the cursor stays there
int layout_width();  // the columns of the layout: the terminal's, at least 80
// The key decoder, and a key for a field (field true) or a screen: also
// key_paste and key_mark, which READKEY drops.
extern key_dec dec;
int read_input(bool field);

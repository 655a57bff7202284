// Inside the console: the output buffer and the shadow of the screen.
#pragma once
#include <cstdint>
#include <string>

#include "console.h"

struct CELL {
  uint8_t ch, fg, bg;
};

extern std::string OUTBUF;
void SCREEN_SIZE();
void SCREEN_FINISH();  // the terminal's own colours back before the program ends
// The cursor to column 1 of the row below the painted screen; on a full
// terminal a line feed on its last row.
std::string SCREEN_BELOW();
void REDRAW();  // the screen painted anew from the shadow
void REPAINT();  // after a resize or a stop: an open field's screen, or REDRAW
CELL CELLAT(int x, int y);
void PUTCELL(int x, int y, CELL c);  // redraws one cell; the cursor stays there
int LAYOUTWIDTH();  // the columns of the layout: the terminal's, at least 80
// The key decoder, and a key for a field (field true) or a screen: also
// KEY_PASTE and KEY_MARK, which READKEY drops.
extern KEYDEC DEC;
int READINPUT(bool field);

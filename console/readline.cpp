// Line input in place: printable characters are echoed, Backspace takes the
// last one back and shows again what it had covered. A resize or a stop
// while a line is read paints the caller's screen and field anew, at the
// size of the moment, and echoes the text typed so far again over it.
#include <vector>

#include "console.h"
#include "screen.h"

struct UNDER {
  int x, y;
  CELL cell;
};

static std::string TYPED;  // every character echoed, also those past the limit
static std::vector<UNDER> ECHOED;
static void (*PAINT)() = nullptr;

static void ECHO(char c) {
  ECHOED.push_back({WHEREX(), WHEREY(), CELLAT(WHEREX(), WHEREY())});
  WRITE(c);
}

void REPAINT() {
  if (!PAINT) {
    REDRAW();
    return;
  }
  PAINT();
  ECHOED.clear();
  for (char c : TYPED) ECHO(c);
}

std::string READLN(std::size_t n, void (*paint)()) {
  TYPED.clear();
  ECHOED.clear();
  PAINT = paint;
  for (;;) {
    int k = READKEY();
    if (k == 13) break;
    if (k == 8) {
      if (ECHOED.empty()) continue;
      PUTCELL(ECHOED.back().x, ECHOED.back().y, ECHOED.back().cell);
      ECHOED.pop_back();
      TYPED.pop_back();
      continue;
    }
    if (k < 32 || k == 127) continue;  // controls are never part of the text
    TYPED += static_cast<char>(k);
    ECHO(static_cast<char>(k));
  }
  PAINT = nullptr;
  WRITELN();
  return TYPED.substr(0, n);
}

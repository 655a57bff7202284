// Line input in place: printable characters are echoed, Backspace takes the
// last one back and shows again what it had covered. A resize or a stop
// while a line is read paints the caller's screen and field anew, at the
// size of the moment, and echoes the text typed so far again over it.
//
// Characters past the limit are dropped, and their echo stops at the end of
// the row it has reached, short of its last column: the terminal would wrap
// there, and on the last row scroll the whole screen. Backspace over one
// that was not echoed changes no cell.
#include <vector>

#include "compose.h"
#include "console.h"
#include "screen.h"
#include "utf8.h"

struct UNDER {
  int x, y;
  CELL cell;
  bool shown;
};

static std::string TYPED;  // every character typed, also those past the limit
static std::vector<UNDER> ECHOED;  // one for each of TYPED
static std::size_t LIMIT = 0;
static void (*PAINT)() = nullptr;

static void TYPE(char c) {
  bool shown = TYPED.size() < LIMIT || WHEREX() < LAYOUTWIDTH();
  TYPED += c;
  ECHOED.push_back({WHEREX(), WHEREY(), CELLAT(WHEREX(), WHEREY()), shown});
  if (shown) WRITE(c);
}

static bool PRINTABLE(int k) { return k >= 32 && k != 127 && k < 256; }

// A combining mark makes the last character the composed one, in its cell;
// one that composes nothing is dropped.
static void COMPOSE(uint32_t mark) {
  if (TYPED.empty()) return;
  auto last = static_cast<unsigned char>(TYPED.back());
  std::size_t i = 0;
  long base = UTF8DECODE(CP437_UTF8(last), i);
  int b = base < 0 ? -1 : CP437_COMPOSE(static_cast<uint32_t>(base), mark);
  if (!PRINTABLE(b)) return;
  TYPED.back() = static_cast<char>(b);
  UNDER &u = ECHOED.back();
  if (!u.shown) return;
  int x = WHEREX(), y = WHEREY();
  CELL c = CELLAT(u.x, u.y);
  c.ch = static_cast<uint8_t>(b);
  PUTCELL(u.x, u.y, c);
  GOTOXY(x, y);
}

void REPAINT() {
  if (!PAINT) {
    REDRAW();
    return;
  }
  PAINT();
  ECHOED.clear();
  std::string typed;
  typed.swap(TYPED);
  for (char c : typed) TYPE(c);
}

std::string READLN(std::size_t n, void (*paint)(), std::string_view typed) {
  TYPED.clear();
  ECHOED.clear();
  LIMIT = n;
  PAINT = paint;
  for (char c : typed) TYPE(c);
  for (;;) {
    int k = READINPUT(true);
    if (k == 13) break;
    if (k == 8) {
      if (ECHOED.empty()) continue;
      if (ECHOED.back().shown) PUTCELL(ECHOED.back().x, ECHOED.back().y, ECHOED.back().cell);
      ECHOED.pop_back();
      TYPED.pop_back();
      continue;
    }
    if (k == KEY_MARK) {
      COMPOSE(DEC.mark);
      continue;
    }
    // A paste types its line, as far as the field takes it.
    if (k == KEY_PASTE) {
      for (char c : DEC.paste)
        if (TYPED.size() < LIMIT && PRINTABLE(static_cast<unsigned char>(c))) TYPE(c);
      continue;
    }
    if (PRINTABLE(k)) TYPE(static_cast<char>(k));  // controls are never part of the text
  }
  PAINT = nullptr;
  WRITELN();
  return TYPED.substr(0, n);
}

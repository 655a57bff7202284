// Output: the console's own cursor, colours and a shadow of the screen, kept
// in step with the terminal through ECMA-48 sequences collected in one buffer.
//
// The screens are laid out for 80x25. A terminal at least that big is the
// layout itself: text wraps at its right edge and it scrolls at the bottom.
// A smaller one is a window on the top left of the layout: the cursor, the
// wrap and the shadow follow the layout, what falls outside the terminal is
// left out, and nothing is sent that could wrap or scroll the terminal.
#include <sys/ioctl.h>
#include <unistd.h>

#include <vector>

#include "console.h"
#include "screen.h"

TERMKIND CONSOLE_TERM = TK_OTHER;
bool CONSOLE_NOCOLOR = false;

namespace {
const int MAXSIDE = 1000;
int W = 80, H = 25;        // the terminal
int LW = 80, LH = 25;      // the layout: the terminal, at least 80x25
int CX = 1, CY = 1;        // the console's cursor, on the layout
bool SYNC = true;          // on a window: the terminal's cursor is at (CX, CY)
int FG = 7, BG = 0;        // colours for what is written next
int TFG = -1, TBG = -1;    // colours in force on the terminal; -1 unknown
// Output up to KEEP is sure to reach the terminal; KFG and KBG are the
// colours in force there.
std::size_t KEEP = 0;
int KFG = -1, KBG = -1;
std::vector<CELL> SHADOW(80 * 25, CELL{' ', 7, 0});
int BOTTOM = 0;            // the lowest row of the layout with anything painted

// PC text-mode colour order to ANSI order.
const int ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void PUTS(std::string_view s) { OUTBUF.append(s); }

void PUTNUM(int n) { OUTBUF += std::to_string(n); }

bool WINDOW() { return W < LW || H < LH; }

// On a window, the cells the terminal shows. Its bottom right one is left
// out: an ANSI.SYS-like terminal scrolls as soon as it is written.
bool SHOWN(int x, int y) { return x <= W && y <= H && (x < W || y < H); }

CELL &AT(int x, int y) { return SHADOW[static_cast<std::size_t>((y - 1) * LW + x - 1)]; }

void SGR(bool &first, int n) {
  if (!first) PUTS(";");
  first = false;
  PUTNUM(n);
}

// Brings the terminal's colours to what is wanted; with needfg false only
// the background matters (blanks, clearing). The PC family gets a bright
// colour as bold and its base colour; only a reset ends bold there (ANSI.SYS
// knows no SGR 22), so the background is sent again after it.
void PEN(bool needfg) {
  if (CONSOLE_NOCOLOR) return;
  bool fg = needfg && TFG != FG, bg = TBG != BG;
  if (!fg && !bg) return;
  bool pc = CONSOLE_TERM != TK_OTHER;
  // The first paint drops attributes left by the shell.
  bool reset = TFG < 0 || TBG < 0 || (pc && fg && FG < 8 && TFG >= 8);
  bool first = true;
  PUTS("\x1b[");
  if (reset) {
    SGR(first, 0);
    fg = bg = true;
  }
  if (fg && pc) {
    if (FG >= 8 && (reset || TFG < 8)) SGR(first, 1);
    if (reset || (TFG & 7) != (FG & 7)) SGR(first, 30 + ANSI[FG & 7]);
  } else if (fg) {
    SGR(first, FG < 8 ? 30 + ANSI[FG] : 90 + ANSI[FG - 8]);
  }
  if (fg) TFG = FG;
  if (bg) {
    SGR(first, 40 + ANSI[BG]);
    TBG = BG;
  }
  PUTS("m");
}

// The terminal's cursor to the console's.
void MOVE() {
  PUTS("\x1b[");
  if (CY > 1 || CX > 1) PUTNUM(CY);
  if (CX > 1) {
    PUTS(";");
    PUTNUM(CX);
  }
  PUTS("H");
  SYNC = true;
}

void SCROLL() {
  if (BOTTOM > 0) BOTTOM--;
  SHADOW.erase(SHADOW.begin(), SHADOW.begin() + LW);
  SHADOW.resize(static_cast<std::size_t>(LW * LH), CELL{' ', static_cast<uint8_t>(FG),
                                                     static_cast<uint8_t>(TBG < 0 ? BG : TBG)});
}

// On a window the layout never scrolls: a line end on its last row stays
// there. The terminal's own line end is used only where it cannot scroll.
void NEWLINE() {
  if (WINDOW()) {
    if (SYNC && CY < H) PUTS(CX == 1 ? "\n" : "\r\n");
    else SYNC = false;
    CX = 1;
    if (CY < LH) CY++;
    return;
  }
  // A PC terminal may wrap as soon as its last column is written (ANSI.SYS
  // does): the next row is then reached by its place, not by a line end.
  if (CONSOLE_TERM != TK_OTHER && CX > W && CY < H) {
    CX = 1;
    CY++;
    MOVE();
    return;
  }
  PUTS(CX == 1 ? "\n" : "\r\n");
  CX = 1;
  if (CY < H) CY++;
  else SCROLL();
}
}  // namespace

std::string OUTBUF;

void SCREEN_SIZE() {
  winsize ws{};
  int w = 80, h = 25;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    // The shadow costs a cell per place: a terminal claiming 65535 x 65535
    // gets a screen of at most MAXSIDE x MAXSIDE in its top left corner.
    w = ws.ws_col < MAXSIDE ? ws.ws_col : MAXSIDE;
    h = ws.ws_row < MAXSIDE ? ws.ws_row : MAXSIDE;
  }
  if (w == W && h == H) return;
  // The layout keeps what it shows where it fits, for the repaint.
  int lw = w < 80 ? 80 : w, lh = h < 25 ? 25 : h;
  std::vector<CELL> shadow(static_cast<std::size_t>(lw * lh), CELL{' ', 7, 0});
  for (int y = 1; y <= lh && y <= LH; y++)
    for (int x = 1; x <= lw && x <= LW; x++) shadow[static_cast<std::size_t>((y - 1) * lw + x - 1)] = AT(x, y);
  SHADOW.swap(shadow);
  W = w;
  H = h;
  LW = lw;
  LH = lh;
  if (CX > LW) CX = LW;
  if (CY > LH) CY = LH;
  if (BOTTOM > LH) BOTTOM = LH;
  SYNC = false;
}

// The terminal's own colours: the shell after the program inherits none.
// Under NO_COLOR the program set none.
void SCREEN_FINISH() {
  if (!CONSOLE_NOCOLOR) PUTS("\x1b[0m");
  TFG = TBG = -1;
}

std::string SCREEN_BELOW() {
  int shown = BOTTOM < H ? BOTTOM : H;
  if (shown < H) return "\x1b[" + std::to_string(shown + 1) + "H";
  return "\x1b[" + std::to_string(H) + "H\n";
}

void KEEPOUTPUT() {
  KEEP = OUTBUF.size();
  KFG = TFG;
  KBG = TBG;
}

int SCREENWIDTH() { return W; }
int LAYOUTWIDTH() { return LW; }
int SCREENHEIGHT() { return H; }
int WHEREX() { return CX; }
int WHEREY() { return CY; }

void TEXTCOLOR(int n) { FG = n & 15; }
void TEXTBACKGROUND(int n) { BG = n & 7; }

// The size is asked anew at every clear, so a resized terminal gets a
// screen of its new size at the next paint. Output not yet sent would be
// wiped at once: it is dropped, so a screen painted twice costs one paint.
void CLRSCR() {
  SCREEN_SIZE();
  OUTBUF.resize(KEEP);
  TFG = KFG;
  TBG = KBG;
  PEN(false);
  PUTS("\x1b[H\x1b[2J");
  SHADOW.assign(SHADOW.size(), CELL{' ', static_cast<uint8_t>(FG), static_cast<uint8_t>(BG)});
  BOTTOM = BG ? LH : 0;
  CX = CY = 1;
  SYNC = true;
}

// A place of the layout that a window does not show moves only the
// console's cursor; the terminal's follows at the next write it shows.
void GOTOXY(int x, int y) {
  if (x < 1 || y < 1 || x > LW || y > LH || (x == CX && y == CY && (SYNC || !WINDOW()))) return;
  CX = x;
  CY = y;
  if (!WINDOW() || (x <= W && y <= H)) MOVE();
  else SYNC = false;
}

void WRITE(char c) {
  auto b = static_cast<unsigned char>(c);
  AT(CX, CY) = CELL{b, static_cast<uint8_t>(FG), static_cast<uint8_t>(BG)};
  if ((b != ' ' || BG) && CY > BOTTOM) BOTTOM = CY;
  if (!WINDOW()) {
    PEN(b != ' ');
    PUTS(GLYPH(b, CONSOLE_CHARSET));
  } else if (SHOWN(CX, CY)) {
    if (!SYNC) MOVE();
    PEN(b != ' ');
    PUTS(GLYPH(b, CONSOLE_CHARSET));
    SYNC = CX < W;  // at the edge a terminal wraps in its own way
  } else {
    SYNC = false;
  }
  // Wrap at once, as the console's cursor does, so that the terminal's
  // deferred wrap never leaves the two out of step.
  if (++CX > LW) NEWLINE();
}

void WRITE(std::string_view s) {
  for (char c : s) WRITE(c);
}

void WRITELN(std::string_view s) {
  WRITE(s);
  NEWLINE();
}

// The whole screen again from the shadow, after the terminal was someone
// else's for a while (the program was stopped). The bottom right cell is
// left out: writing it would scroll.
void REDRAW() {
  SCREEN_SIZE();  // it may have changed while the program was stopped
  int fg = FG, bg = BG, x = CX, y = CY;
  TFG = TBG = -1;  // the terminal's colours are unknown now
  BG = 0;
  PEN(false);
  PUTS("\x1b[H\x1b[2J");
  CX = CY = 1;
  SYNC = true;
  std::vector<CELL> screen = SHADOW;
  for (int r = 1; r <= H; r++) {
    int last = r == H ? W - 1 : W;
    auto at = [&](int c) { return screen[static_cast<std::size_t>((r - 1) * LW + c - 1)]; };
    while (last > 0 && at(last).ch == ' ' && at(last).bg == 0) last--;
    GOTOXY(1, r);
    for (int c = 1; c <= last; c++) {
      FG = at(c).fg;
      BG = at(c).bg;
      WRITE(static_cast<char>(at(c).ch));
    }
  }
  FG = fg;
  BG = bg;
  GOTOXY(x, y);
}

CELL CELLAT(int x, int y) {
  if (x < 1 || y < 1 || x > LW || y > LH) return CELL{' ', static_cast<uint8_t>(FG), static_cast<uint8_t>(BG)};
  return AT(x, y);
}

void PUTCELL(int x, int y, CELL c) {
  int fg = FG, bg = BG;
  GOTOXY(x, y);
  FG = c.fg;
  BG = c.bg;
  WRITE(static_cast<char>(c.ch));
  FG = fg;
  BG = bg;
  GOTOXY(x, y);
}

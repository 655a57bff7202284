// Output: the console's own cursor, colours and a shadow of the screen, kept
// in step with the terminal through ECMA-48 sequences collected in one buffer.
#include <sys/ioctl.h>
#include <unistd.h>

#include <vector>

#include "console.h"
#include "screen.h"

namespace {
const int MAXSIDE = 1000;
int W = 80, H = 25;
int CX = 1, CY = 1;        // the console's cursor
int FG = 7, BG = 0;        // colours for what is written next
int TFG = -1, TBG = -1;    // colours in force on the terminal; -1 unknown
// Output up to KEEP is sure to reach the terminal; KFG and KBG are the
// colours in force there.
std::size_t KEEP = 0;
int KFG = -1, KBG = -1;
std::vector<CELL> SHADOW(80 * 25, CELL{' ', 7, 0});

// PC text-mode colour order to ANSI order.
const int ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void PUTS(std::string_view s) { OUTBUF.append(s); }

void PUTNUM(int n) { OUTBUF += std::to_string(n); }

// Brings the terminal's colours to what is wanted; with needfg false only
// the background matters (blanks, clearing).
void PEN(bool needfg) {
  bool fg = needfg && TFG != FG, bg = TBG != BG;
  if (!fg && !bg) return;
  PUTS("\x1b[");
  if (TFG < 0 || TBG < 0) {  // first paint: drop attributes left by the shell
    PUTS("0;");
    fg = bg = true;
  }
  if (fg) {
    PUTNUM(FG < 8 ? 30 + ANSI[FG] : 90 + ANSI[FG - 8]);
    TFG = FG;
  }
  if (fg && bg) PUTS(";");
  if (bg) {
    PUTNUM(40 + ANSI[BG]);
    TBG = BG;
  }
  PUTS("m");
}

void SCROLL() {
  SHADOW.erase(SHADOW.begin(), SHADOW.begin() + W);
  SHADOW.resize(static_cast<std::size_t>(W * H), CELL{' ', static_cast<uint8_t>(FG),
                                                     static_cast<uint8_t>(TBG < 0 ? BG : TBG)});
}

void NEWLINE() {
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
  if (w != W || h != H) {
    // What fits of the old screen stays, for a repaint at the new size.
    std::vector<CELL> kept(static_cast<std::size_t>(w * h), CELL{' ', 7, 0});
    for (int y = 0; y < h && y < H; y++)
      for (int x = 0; x < w && x < W; x++)
        kept[static_cast<std::size_t>(y * w + x)] = SHADOW[static_cast<std::size_t>(y * W + x)];
    SHADOW.swap(kept);
    W = w;
    H = h;
    CX = CX < W ? CX : W;
    CY = CY < H ? CY : H;
  }
}

// The terminal's own colours: the shell after the program inherits none.
void SCREEN_FINISH() {
  PUTS("\x1b[0m");
  TFG = TBG = -1;
}

void KEEPOUTPUT() {
  KEEP = OUTBUF.size();
  KFG = TFG;
  KBG = TBG;
}

int SCREENWIDTH() { return W; }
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
  CX = CY = 1;
}

void GOTOXY(int x, int y) {
  if (x < 1 || y < 1 || x > W || y > H || (x == CX && y == CY)) return;
  PUTS("\x1b[");
  if (y > 1 || x > 1) PUTNUM(y);
  if (x > 1) {
    PUTS(";");
    PUTNUM(x);
  }
  PUTS("H");
  CX = x;
  CY = y;
}

void WRITE(char c) {
  auto b = static_cast<unsigned char>(c);
  PEN(b != ' ');
  PUTS(GLYPH(b, CONSOLE_CHARSET));
  SHADOW[static_cast<std::size_t>((CY - 1) * W + CX - 1)] =
      CELL{b, static_cast<uint8_t>(FG), static_cast<uint8_t>(BG)};
  // Wrap at once, as the console's cursor does, so that the terminal's
  // deferred wrap never leaves the two out of step.
  if (++CX > W) NEWLINE();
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
  std::vector<CELL> screen = SHADOW;
  for (int r = 1; r <= H; r++) {
    int last = r == H ? W - 1 : W;
    auto at = [&](int c) { return screen[static_cast<std::size_t>((r - 1) * W + c - 1)]; };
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
  if (x < 1 || y < 1 || x > W || y > H) return CELL{' ', static_cast<uint8_t>(FG), static_cast<uint8_t>(BG)};
  return SHADOW[static_cast<std::size_t>((y - 1) * W + x - 1)];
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

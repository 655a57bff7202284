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

term_kind console_term = term_kind::other;
bool console_no_color = false;

namespace {
const int max_side = 1000;
int term_w = 80, term_h = 25;        // the terminal
int layout_w = 80, layout_h = 25;      // the layout: the terminal, at least 80x25
int cur_x = 1, cur_y = 1;        // the console's cursor, on the layout
bool in_sync = true;          // on a window: the terminal's cursor is at (cur_x, cur_y)
int cur_fg = 7, cur_bg = 0;        // colours for what is written next
int tfg = -1, tbg = -1;    // colours in force on the terminal; -1 unknown
// Output up to keep is sure to reach the terminal; kfg and kbg are the
// colours in force there.
std::size_t keep = 0;
int kfg = -1, kbg = -1;
std::vector<screen_cell> screen_shadow(80 * 25, screen_cell{' ', 7, 0});
int bottom = 0;            // the lowest row of the layout with anything painted

// PC text-mode colour order to ANSI order.
const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void put_str(std::string_view s) { out_buf.append(s); }

void put_num(int n) { out_buf += std::to_string(n); }

bool window() { return term_w < layout_w || term_h < layout_h; }

// On a window, the cells the terminal shows. Its bottom right one is left
// out: an ANSI.SYS-like terminal scrolls as soon as it is written.
bool cell_visible(int x, int y) { return x <= term_w && y <= term_h && (x < term_w || y < term_h); }

screen_cell &shadow_at(int x, int y) { return screen_shadow[static_cast<std::size_t>((y - 1) * layout_w + x - 1)]; }

void sgr(bool &first, int n) {
  if (!first) put_str(";");
  first = false;
  put_num(n);
}

// Brings the terminal's colours to what is wanted; with needfg false only
// the background matters (blanks, clearing). The PC family gets a bright
// colour as bold and its base colour; only a reset ends bold there (ANSI.SYS
// knows no SGR 22), so the background is sent again after it.
void pen(bool needfg) {
  if (console_no_color) return;
  bool fg = needfg && tfg != cur_fg, bg = tbg != cur_bg;
  if (!fg && !bg) return;
  bool pc = console_term != term_kind::other;
  // The first paint drops attributes left by the shell.
  bool reset = tfg < 0 || tbg < 0 || (pc && fg && cur_fg < 8 && tfg >= 8);
  bool first = true;
  put_str("\x1b[");
  if (reset) {
    sgr(first, 0);
    fg = bg = true;
  }
  if (fg && pc) {
    if (cur_fg >= 8 && (reset || tfg < 8)) sgr(first, 1);
    if (reset || (tfg & 7) != (cur_fg & 7)) sgr(first, 30 + ansi[cur_fg & 7]);
  } else if (fg) {
    sgr(first, cur_fg < 8 ? 30 + ansi[cur_fg] : 90 + ansi[cur_fg - 8]);
  }
  if (fg) tfg = cur_fg;
  if (bg) {
    sgr(first, 40 + ansi[cur_bg]);
    tbg = cur_bg;
  }
  put_str("m");
}

// The terminal's cursor to the console's.
void move_file() {
  put_str("\x1b[");
  if (cur_y > 1 || cur_x > 1) put_num(cur_y);
  if (cur_x > 1) {
    put_str(";");
    put_num(cur_x);
  }
  put_str("H");
  in_sync = true;
}

void scroll() {
  if (bottom > 0) bottom--;
  screen_shadow.erase(screen_shadow.begin(), screen_shadow.begin() + layout_w);
  screen_shadow.resize(static_cast<std::size_t>(layout_w * layout_h), screen_cell{' ', static_cast<uint8_t>(cur_fg),
                                                     static_cast<uint8_t>(tbg < 0 ? cur_bg : tbg)});
}

// On a window the layout never scrolls: a line end on its last row stays
// there. The terminal's own line end is used only where it cannot scroll.
void new_line() {
  if (window()) {
    if (in_sync && cur_y < term_h) put_str(cur_x == 1 ? "\n" : "\r\n");
    else in_sync = false;
    cur_x = 1;
    if (cur_y < layout_h) cur_y++;
    return;
  }
  // A PC terminal may wrap as soon as its last column is written (ANSI.SYS
  // does): the next row is then reached by its place, not by a line end.
  if (console_term != term_kind::other && cur_x > term_w && cur_y < term_h) {
    cur_x = 1;
    cur_y++;
    move_file();
    return;
  }
  put_str(cur_x == 1 ? "\n" : "\r\n");
  cur_x = 1;
  if (cur_y < term_h) cur_y++;
  else scroll();
}
}  // namespace

std::string out_buf;

void screen_size() {
  winsize ws{};
  int w = 80, h = 25;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    // The shadow costs a cell per place: a terminal claiming 65535 x 65535
    // gets a screen of at most max_side x max_side in its top left corner.
    w = ws.ws_col < max_side ? ws.ws_col : max_side;
    h = ws.ws_row < max_side ? ws.ws_row : max_side;
  }
  if (w == term_w && h == term_h) return;
  // The layout keeps what it shows where it fits, for the repaint.
  int lw = w < 80 ? 80 : w, lh = h < 25 ? 25 : h;
  std::vector<screen_cell> shadow(static_cast<std::size_t>(lw * lh), screen_cell{' ', 7, 0});
  for (int y = 1; y <= lh && y <= layout_h; y++)
    for (int x = 1; x <= lw && x <= layout_w; x++) shadow[static_cast<std::size_t>((y - 1) * lw + x - 1)] = shadow_at(x, y);
  screen_shadow.swap(shadow);
  term_w = w;
  term_h = h;
  layout_w = lw;
  layout_h = lh;
  if (cur_x > layout_w) cur_x = layout_w;
  if (cur_y > layout_h) cur_y = layout_h;
  if (bottom > layout_h) bottom = layout_h;
  in_sync = false;
}

// The terminal's own colours: the shell after the program inherits none.
// Under NO_COLOR the program set none.
void screen_finish() {
  if (!console_no_color) put_str("\x1b[0m");
  tfg = tbg = -1;
}

std::string screen_below() {
  int last_row = bottom < term_h ? bottom : term_h;
  if (last_row < term_h) return "\x1b[" + std::to_string(last_row + 1) + "H";
  return "\x1b[" + std::to_string(term_h) + "H\n";
}

void keep_output() {
  keep = out_buf.size();
  kfg = tfg;
  kbg = tbg;
}

int screen_width() { return term_w; }
int layout_width() { return layout_w; }
int screen_height() { return term_h; }
int where_x() { return cur_x; }
int where_y() { return cur_y; }

void TEXTCOLOR(int n) { cur_fg = n & 15; }
void TEXTBACKGROUND(int n) { cur_bg = n & 7; }

// The size is asked anew at every clear, so a resized terminal gets a
// screen of its new size at the next paint. Output not yet sent would be
// wiped at once: it is dropped, so a screen painted twice costs one paint.
void CLRSCR() {
  screen_size();
  out_buf.resize(keep);
  tfg = kfg;
  tbg = kbg;
  pen(false);
  put_str("\x1b[H\x1b[2J");
  screen_shadow.assign(screen_shadow.size(), screen_cell{' ', static_cast<uint8_t>(cur_fg), static_cast<uint8_t>(cur_bg)});
  bottom = cur_bg ? layout_h : 0;
  cur_x = cur_y = 1;
  in_sync = true;
}

// A place of the layout that a window does not show moves only the
// console's cursor; the terminal's follows at the next write it shows.
void GOTOXY(int x, int y) {
  if (x < 1 || y < 1 || x > layout_w || y > layout_h || (x == cur_x && y == cur_y && (in_sync || !window()))) return;
  cur_x = x;
  cur_y = y;
  if (!window() || (x <= term_w && y <= term_h)) move_file();
  else in_sync = false;
}

void write_text(char c) {
  auto b = static_cast<unsigned char>(c);
  shadow_at(cur_x, cur_y) = screen_cell{b, static_cast<uint8_t>(cur_fg), static_cast<uint8_t>(cur_bg)};
  if ((b != ' ' || cur_bg) && cur_y > bottom) bottom = cur_y;
  if (!window()) {
    pen(b != ' ');
    put_str(glyph(b, console_charset));
  } else if (cell_visible(cur_x, cur_y)) {
    if (!in_sync) move_file();
    pen(b != ' ');
    put_str(glyph(b, console_charset));
    in_sync = cur_x < term_w;  // at the edge a terminal wraps in its own way
  } else {
    in_sync = false;
  }
  // Wrap at once, as the console's cursor does, so that the terminal's
  // deferred wrap never leaves the two out of step.
  if (++cur_x > layout_w) new_line();
}

void write_text(std::string_view s) {
  for (char c : s) write_text(c);
}

void write_line(std::string_view s) {
  write_text(s);
  new_line();
}

// The whole screen again from the shadow, after the terminal was someone
// else's for a while (the program was stopped). The bottom right cell is
// left out: writing it would scroll.
void redraw() {
  screen_size();  // it may have changed while the program was stopped
  int fg = cur_fg, bg = cur_bg, x = cur_x, y = cur_y;
  tfg = tbg = -1;  // the terminal's colours are unknown now
  cur_bg = 0;
  pen(false);
  put_str("\x1b[H\x1b[2J");
  cur_x = cur_y = 1;
  in_sync = true;
  std::vector<screen_cell> screen = screen_shadow;
  for (int r = 1; r <= term_h; r++) {
    int last = r == term_h ? term_w - 1 : term_w;
    auto at = [&](int c) { return screen[static_cast<std::size_t>((r - 1) * layout_w + c - 1)]; };
    while (last > 0 && at(last).ch == ' ' && at(last).bg == 0) last--;
    GOTOXY(1, r);
    for (int c = 1; c <= last; c++) {
      cur_fg = at(c).fg;
      cur_bg = at(c).bg;
      write_text(static_cast<char>(at(c).ch));
    }
  }
  cur_fg = fg;
  cur_bg = bg;
  GOTOXY(x, y);
}

void redraw_through(void (*paint)(const void *ctx), const void *ctx) {
  const std::string unsent = out_buf;  // a clear in the paint drops it
  paint(ctx);
  out_buf = unsent;
  redraw();
}

screen_cell cell_at(int x, int y) {
  if (x < 1 || y < 1 || x > layout_w || y > layout_h) return screen_cell{' ', static_cast<uint8_t>(cur_fg), static_cast<uint8_t>(cur_bg)};
  return shadow_at(x, y);
}

void put_cell(int x, int y, screen_cell c) {
  int fg = cur_fg, bg = cur_bg;
  GOTOXY(x, y);
  cur_fg = c.fg;
  cur_bg = c.bg;
  write_text(static_cast<char>(c.ch));
  cur_fg = fg;
  cur_bg = bg;
  GOTOXY(x, y);
}

// The cells of row y from first to last as the shadow cells want them. On a
// full terminal the bottom right cell is never written: it would scroll.
static void send_span(const std::vector<screen_cell> &want, int y, int first, int last) {
  if (!window() && y == layout_h && last == layout_w) last--;
  if (first > last) return;
  GOTOXY(first, y);
  for (int x = first; x <= last; x++) {
    const screen_cell &c = want[static_cast<std::size_t>((y - 1) * layout_w + x - 1)];
    cur_fg = c.fg;
    cur_bg = c.bg;
    write_text(static_cast<char>(c.ch));
  }
}

void paint_changes(void (*paint)(const void *ctx), const void *ctx, int keep_row) {
  std::vector<screen_cell> before = screen_shadow;
  const int w = layout_w, h = layout_h, x = cur_x, y = cur_y, fg = cur_fg, bg = cur_bg, ofg = tfg, obg = tbg;
  const int low = bottom;
  const bool sync = in_sync;
  const std::string unsent = out_buf;  // a clear in the paint drops it
  paint(ctx);
  if (layout_w != w || layout_h != h) return;  // a new size: the whole paint goes out
  // The paint was only for the shadow: the terminal still shows BEFORE.
  out_buf = unsent;
  tfg = ofg;
  tbg = obg;
  in_sync = sync;
  cur_x = x;
  cur_y = y;
  std::vector<screen_cell> want;
  want.swap(screen_shadow);
  screen_shadow = before;
  bottom = bottom > low ? bottom : low;
  auto same = [](const screen_cell &a, const screen_cell &b) { return a.ch == b.ch && a.fg == b.fg && a.bg == b.bg; };
  for (int r = 1; r <= layout_h; r++) {
    if (r == keep_row) continue;
    int first = 0, last = 0;
    for (int c = 1; c <= layout_w; c++) {
      std::size_t i = static_cast<std::size_t>((r - 1) * layout_w + c - 1);
      if (same(want[i], before[i])) continue;
      if (!first) first = c;
      last = c;
    }
    if (first) send_span(want, r, first, last);
  }
  cur_fg = fg;
  cur_bg = bg;
  GOTOXY(x, y);
}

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

struct under {
  int x, y;
  screen_cell cell;
  bool visible;  // written on the screen, not dropped past the row's end
};

static std::string typed_line;  // every character typed, also those past the limit
static std::vector<under> echoed;  // one for each character of typed_line
static std::size_t limit = 0;
static bool reading = false;  // a line is being read: its text goes again over a paint
static int field_row = 0;     // the row of its first place

static void type(char c) {
  bool visible = typed_line.size() < limit || where_x() < layout_width();
  typed_line += c;
  echoed.push_back({where_x(), where_y(), cell_at(where_x(), where_y()), visible});
  if (visible) write_text(c);
}

static bool printable(int k) { return k >= 32 && k != 127 && k < 256; }

// A combining mark makes the last character the composed one, in its cell;
// one that composes nothing is dropped.
static void compose(uint32_t mark) {
  if (typed_line.empty()) return;
  auto last = static_cast<unsigned char>(typed_line.back());
  std::size_t i = 0;
  long base = utf8_decode(cp437_utf8(last), i);
  int b = base < 0 ? -1 : cp437_compose(static_cast<uint32_t>(base), mark);
  if (!printable(b)) return;
  typed_line.back() = static_cast<char>(b);
  under &u = echoed.back();
  if (!u.visible) return;
  int x = where_x(), y = where_y();
  screen_cell c = cell_at(u.x, u.y);
  c.ch = static_cast<uint8_t>(b);
  put_cell(u.x, u.y, c);
  GOTOXY(x, y);
}

// The live screen and, over it, the line typed so far.
static void paint_live(const void *) {
  live_now->paint(live_now->ctx);
  if (!reading) return;
  echoed.clear();
  std::string typed;
  typed.swap(typed_line);
  for (char c : typed) type(c);
}

void repaint() {
  if (live_now) paint_live(nullptr);
  else redraw();
}

void follow_live() { paint_changes(paint_live, nullptr, reading ? field_row : 0); }

std::string read_line(std::size_t n, const live_screen *live, std::string_view typed) {
  live_wait under(live);
  typed_line.clear();
  echoed.clear();
  limit = n;
  reading = true;
  field_row = where_y();
  for (char c : typed) type(c);
  for (;;) {
    int k = read_input(true);
    if (k == 13) break;
    if (k == 8) {
      if (echoed.empty()) continue;
      if (echoed.back().visible) put_cell(echoed.back().x, echoed.back().y, echoed.back().cell);
      echoed.pop_back();
      typed_line.pop_back();
      continue;
    }
    if (k == key_mark) {
      compose(dec.mark);
      continue;
    }
    // A paste types its line, as far as the field takes it.
    if (k == key_paste) {
      for (char c : dec.paste)
        if (typed_line.size() < limit && printable(static_cast<unsigned char>(c))) type(c);
      continue;
    }
    if (printable(k)) type(static_cast<char>(k));  // controls are never part of the text
  }
  reading = false;
  write_line();
  return typed_line.substr(0, n);
}

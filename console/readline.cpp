// Line input in place: printable characters are echoed, Backspace takes the
// last one back and shows again what it had covered.
#include <vector>

#include "console.h"
#include "screen.h"

struct UNDER {
  int x, y;
  CELL cell;
};

std::string READLN(std::size_t n) {
  std::string text;
  std::vector<UNDER> echoed;
  for (;;) {
    int k = READKEY();
    if (k == 13) break;
    if (k == 8) {
      if (echoed.empty()) continue;
      PUTCELL(echoed.back().x, echoed.back().y, echoed.back().cell);
      echoed.pop_back();
      if (text.size() > echoed.size()) text.pop_back();
      continue;
    }
    if (k < 32 || k == 127) continue;  // controls are never part of the text
    echoed.push_back({WHEREX(), WHEREY(), CELLAT(WHEREX(), WHEREY())});
    WRITE(static_cast<char>(k));
    if (text.size() < n) text += static_cast<char>(k);
  }
  WRITELN();
  return text;
}

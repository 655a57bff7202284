#include "app.h"
#include "console.h"

// Dots in white and light grey, alternating, between grey brackets.
void STRINPUT(uint8_t width) {
  TEXTCOLOR(8);
  write_text('[');
  for (int k = 1; k <= width; k++) {
    TEXTCOLOR(k % 2 ? 15 : 7);
    write_text(static_cast<char>(250));
  }
  TEXTCOLOR(8);
  write_text(']');
}

#include "console.h"
#include "setup.h"

// One entry of a screen: the key letter in green, its label in red.
void entry(char key, std::string_view label) {
  TEXTCOLOR(2);
  write_text(key);
  TEXTCOLOR(4);
  write_text(label);
}

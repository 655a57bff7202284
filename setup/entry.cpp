#include "console.h"
#include "setup.h"

// One entry of a screen: the key letter in green, its label in red.
void ENTRY(char key, std::string_view label) {
  TEXTCOLOR(2);
  WRITE(key);
  TEXTCOLOR(4);
  WRITE(label);
}

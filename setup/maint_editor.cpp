// The maintenance screen: one switch, toggled and saved by A.
#include "console.h"
#include "mudvar.h"
#include "setup.h"

static void ENTRY(char key, std::string_view label) {
  TEXTCOLOR(2);
  WRITE(key);
  TEXTCOLOR(4);
  WRITE(label);
}

void ECRIT2() {
  CLRSCR();
  TEXTBACKGROUND(0);
  TEXTCOLOR(15);
  WRITELN("Maintenance Stuff");
  ENTRY('A', " Heal Everything?    ");
  TEXTCOLOR(15);
  WRITELN(MAINTCFG.HEALALL ? "True" : "False");
  WRITELN();
  WRITELN();
  ENTRY('Q', " Quit                ");
}

void MAINT() {
  for (bool quit = false; !quit;) {
    ECRIT2();
    int k;
    do {
      k = READKEY();
      if (k >= 'a' && k <= 'z') k -= 32;
    } while (k != 'A' && k != 'Q');
    if (k == 'Q') {
      quit = true;  // every change is already saved
    } else {
      MAINTCFG.HEALALL = MAINTCFG.HEALALL ? 0 : 1;
      SAVEMAINT();
    }
  }
}

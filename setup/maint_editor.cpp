// The maintenance screen: one switch, toggled and saved by A.
#include "app.h"
#include "console.h"
#include "current.h"
#include "mudvar.h"
#include "setup.h"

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
    SHOWFILES(SC_MAINT);
    ECRIT2();
    int k = SCREENKEY("AQ", SC_MAINT);
    if (k == 'Q') {
      quit = true;  // every change is already saved
    } else if (k == 'A') {
      MAINTCFG.HEALALL = MAINTCFG.HEALALL ? 0 : 1;
      TOUCH(MAINTCFG, HEALALL);
      SAVEMAINT();
    }
  }
}

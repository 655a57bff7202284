// The main menu: one key per entry, and the node's delay typed in place.
#include <string>

#include "app.h"
#include "console.h"
#include "current.h"
#include "mudvar.h"
#include "setup.h"

void ECRIT3() {
  CLRSCR();
  ENTRY('A', " Node configuration  ");
  WRITELN();
  ENTRY('B', " Maintenance configuration   ");
  WRITELN();
  ENTRY('G', " Game configuration   ");
  WRITELN();
  ENTRY('L', " Redo lockfile ");
  WRITELN();
  ENTRY('R', " Reset Game");
  WRITELN();
  ENTRY('D', " Delay instead of pause? ");
  TEXTCOLOR(15);
  WRITELN(CFG.DELAY ? std::to_string(CFG.DELAY) + " ms" : "Nope!");
  WRITELN();
  ENTRY('Q', " Quit                ");
  WRITELN();
  WRITELN();
  TEXTCOLOR(8);
  WRITE("Umbravel a19 Setup program");
}

static void DELAYFIELD() {
  GOTOXY(27, 6);
  STRINPUT(5);
  WRITE(" ms");
  GOTOXY(28, 6);
}

static void DELAYAGAIN() {
  ECRIT3();
  DELAYFIELD();
}

static void DELAYENTRY() {
  DELAYFIELD();
  CFG.DELAY = static_cast<uint16_t>(NUMUNSIGNED(READLN(255, DELAYAGAIN)));
  TOUCH(CFG, DELAY);
  SAVECFG();
}

void MAINMENU() {
  for (bool quit = false; !quit;) {
    SHOWFILES(SC_MENU);
    ECRIT3();
    switch (SCREENKEY("ABDGLQR", SC_MENU)) {
      case 'A': SHOWFILES(SC_NODE); ECRIT(); NODE(); break;
      case 'B': SHOWFILES(SC_MAINT); ECRIT2(); MAINT(); break;
      case 'D': DELAYENTRY(); break;
      case 'G': ECRIT4(); break;
      case 'L': UPDATELOCKFILE(); break;
      case 'R': RESETALL(); break;
      case 'Q': quit = true; break;
    }
  }
}

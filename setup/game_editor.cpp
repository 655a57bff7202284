// The game settings screen: the build-points formula, the stat bar and the
// six recovery intervals, each edited in place and saved at once.
#include <string>

#include "app.h"
#include "console.h"
#include "current.h"
#include "mudvar.h"
#include "setup.h"

static const char RANGEHELP[] = "from 0 to 255. 0 to disable recovery";

struct RECOVERY {
  const char *label, *help;
};

// Keys C to H, rows 3 to 8: MANAREC[1..5], then HPREC.
static const RECOVERY RECOVERIES[6] = {
    {" Normal Mana recovery   ", "Normal Mana recovery. Number of seconds before a user gain one mp"},
    {" mp recovery at temple  ", "Mana recovery in worshipped god place (circle,temple,...) in seconds"},
    {" Same alignement temple ", "Mana recovery when in the place of a god of the same alignement"},
    {" Different aln temple   ", "Mana recovery in a place for a god of opposite alignement"},
    {" MP rec at real temple  ", "Mana recovery when user is in a place for his real god."},
    {" Hit Points recovery    ", "Normal Hitpoints recovery. Number of seconds before a user gain one hp"},
};

static uint8_t &RECBYTE(int k) { return k < 5 ? CFG3.MANAREC[k] : CFG3.HPREC; }

// The formula gets what is left of row 1 and no more: a longer one is cut at
// the edge so that the rows below keep their places. Writing the last column
// already moves the cursor to the next row, which then needs no line end. A
// narrower terminal than 80 columns shows part of the 80-column row.
static void SHOWBP() {
  GOTOXY(26, 1);
  std::string_view bp = STR(CFG3.BP);
  int room = (SCREENWIDTH() < 80 ? 80 : SCREENWIDTH()) - WHEREX() + 1;
  if (room < 0) room = 0;
  if (bp.size() > static_cast<std::size_t>(room)) bp = bp.substr(0, static_cast<std::size_t>(room));
  WRITE(bp);
  if (WHEREY() == 1) WRITELN();
}

void PAINT4() {
  CLRSCR();
  ENTRY('A', " Build Points formula   ");
  TEXTCOLOR(15);
  SHOWBP();
  ENTRY('B', " Stat Bar               ");
  TEXTCOLOR(15);
  WRITELN(CFG3.STATBAR ? "Yup!" : "Nope!");
  for (int k = 0; k < 6; k++) {
    ENTRY(static_cast<char>('C' + k), RECOVERIES[k].label);
    TEXTCOLOR(15);
    WRITELN(std::to_string(RECBYTE(k)) + " s");
  }
  WRITELN();
  ENTRY('Q', " Quit   ");
  WRITELN();
}

// Help meant for the rows from top down to 25 moves up on a shorter terminal
// just enough that its last row is the terminal's last.
static int HELPROW(int top, int rows) {
  int room = SCREENHEIGHT() - rows + 1;
  return top < room ? top : room < 1 ? 1 : room;
}

static void BPFIELD() {
  GOTOXY(1, HELPROW(22, 4));
  WRITELN("Form: First number : second number");
  WRITELN("Variables: L = user level");
  WRITELN("The first number is divided by the second one");
  WRITE("To multiply, write: 'cL' or 'Lc' where c is a constant");
  GOTOXY(26, 1);
  STRINPUT(40);
  GOTOXY(27, 1);
}

// The screen with the open field, after a resize: the help finds its rows
// for the new size.
static void BPAGAIN() {
  PAINT4();
  BPFIELD();
}

static void EDITBP() {
  BPFIELD();
  SETSTR(CFG3.BP, READLN(CAPACITY(CFG3.BP), BPAGAIN));  // the game reads the formula; any text goes
  TOUCH(CFG3, BP);
  SAVECFG3();
}

static int OPENREC;  // the recovery interval being edited

static void RECHELP() {
  int help = HELPROW(24, 2);
  GOTOXY(1, help);
  WRITE(RECOVERIES[OPENREC].help);
  GOTOXY(1, help + 1);
  WRITE(RANGEHELP);
}

static void RECFIELD() {
  GOTOXY(26, 3 + OPENREC);
  STRINPUT(3);
  GOTOXY(27, 3 + OPENREC);
}

static void RECAGAIN() {
  PAINT4();
  RECHELP();
  RECFIELD();
}

// A number above 255 is refused without a word: the field is drawn again and
// the setting keeps its value until a line in range comes.
static void EDITREC(int k) {
  OPENREC = k;
  RECHELP();
  uint32_t v;
  do {
    RECFIELD();
    v = NUMUNSIGNED(READLN(255, RECAGAIN));
  } while (v > 255);
  RECBYTE(k) = static_cast<uint8_t>(v);
  TOUCHBYTES(&CFG3, k < 5 ? offsetof(TCFG3REC, MANAREC) + static_cast<std::size_t>(k) : offsetof(TCFG3REC, HPREC), 1);
  SAVECFG3();
}

void ECRIT4() {
  for (bool q4 = false; !q4;) {
    SHOWFILES(SC_GAME);
    PAINT4();
    int k = SCREENKEY("ABCDEFGHQ\x1b", SC_GAME);
    if (k == 'A') {
      EDITBP();
    } else if (k == 'B') {
      CFG3.STATBAR = CFG3.STATBAR ? 0 : 1;
      TOUCH(CFG3, STATBAR);
      SAVECFG3();
    } else if (k >= 'C' && k <= 'H') {
      EDITREC(k - 'C');
    } else if (k) {
      q4 = true;  // nothing to save: every change already was
    }
  }
}

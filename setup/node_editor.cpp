// The node screen: every field of the current node's record, one key each,
// saved at once; "[" and "]" step to the neighbouring nodes.
#include <string>

#include "app.h"
#include "console.h"
#include "current.h"
#include "doorpath.h"
#include "doortypes.h"
#include "mudvar.h"
#include "setup.h"

static void ROW(char key, std::string_view label, std::string_view value) {
  ENTRY(key, label);
  TEXTCOLOR(15);
  WRITELN(value);
}

// The node steps have white labels.
static void STEPROW(char key, std::string_view label) {
  TEXTCOLOR(2);
  WRITE(key);
  TEXTCOLOR(15);
  WRITELN(label);
}

static std::string_view YUP(uint8_t flag) { return flag ? "Yup!" : "Nope!"; }

static std::string_view DOORNAME(uint8_t type) {
  const TDOORTYPE *t = DOORTYPEOF(type);
  return t ? t->NAME : std::string_view{};  // an unknown type is shown as nothing, not corrected
}

void ECRIT() {
  CLRSCR();
  TEXTBACKGROUND(0);
  TEXTCOLOR(2);
  CLRSCR();
  ROW('A', " Sysop Name               ", STR(CFG.SYSOPNAME));
  ROW('B', " BBS Name                 ", STR(CFG.BBSNAME));
  ROW('D', " Doortype                 ", DOORNAME(CFG.DOORTYPE));
  ROW('E', " Door file path           ", DOORPATHSHOWN(CFG.DOORTYPE) ? STR(CFG.PATH) : "Not needed");
  ROW('F', " Multinode?               ", YUP(CFG.MULTINODE));
  ROW('J', " Daemon mode ?            ", YUP(CFG.DAEMON));
  ROW('K', " Time limit :             ", std::to_string(CFG.TIMEMAX));
  ROW('L', " Local node ", {});
  ROW('M', " Enable sysop keys?       ", YUP(CFG.SYSOPKEYS));
  WRITELN();
  STEPROW('[', " Previous node");
  STEPROW(']', " Next node");
  WRITELN();
  ROW('Q', " Quit", {});
  WRITELN();
  WRITELN();
  TEXTCOLOR(4);
  WRITELN("Editing node: " + std::to_string(I));
  TEXTCOLOR(8);
  WRITE("Umbravel a19 Setup program");
}

static int OPENROW;
static uint8_t OPENWIDTH;

// The frame of an input field just before the value on row y; the cursor
// ends on its first place.
static void FIELD(int y, uint8_t width) {
  OPENROW = y;
  OPENWIDTH = width;
  GOTOXY(27, y);
  STRINPUT(width);
  GOTOXY(28, y);
}

// The screen with the open field, after a resize.
static void FIELDAGAIN() {
  ECRIT();
  FIELD(OPENROW, OPENWIDTH);
}

// A path that the door-path rule refuses (no room for its closing "/", or
// not ASCII) rings the bell, and the field opens again holding what was
// typed, so that the sysop can shorten or correct it. Nothing is stored
// until a path is taken; there is no way out but a path.
static void PATHENTRY() {
  std::string t;
  for (std::string typed;;) {
    FIELD(4, 33);
    t = READLN(255, FIELDAGAIN, typed);
    typed = t;
    if (DOORPATH(t) == DP_OK) break;
    ECRIT();
    BEEP();
  }
  SETSTR(CFG.PATH, t);
  TOUCH(CFG, PATH);
  // The question follows the echo, in the grey the field left set.
  if (!FDIREXISTS(STR(CFG.PATH)) && IYESNO("Create directory?", true))
    FCREATEDIR(STR(CFG.PATH), true);
}

static uint8_t TOGGLE(uint8_t flag) { return flag ? 0 : 1; }

// One node down or up. Only the bound ahead is checked, so a node beyond the
// bounds from the command line can still step back in. The current node is
// saved first and the new one always loaded, even when the number stays.
static void STEP(int by) {
  SAVECFG();
  int n = I + by;
  if (by < 0 ? n >= 0 : n <= 9999) I = static_cast<int16_t>(n);
  LOADCFG();
}

void NODE() {
  for (bool done = false; !done;) {
    SHOWFILES(SC_NODE);
    ECRIT();
    switch (SCREENKEY("ABCDEFGHIJKLMQ[]", SC_NODE)) {
      case 'A': FIELD(1, 33); SETSTR(CFG.SYSOPNAME, READLN(CAPACITY(CFG.SYSOPNAME), FIELDAGAIN)); TOUCH(CFG, SYSOPNAME); SAVECFG(); break;
      case 'B': FIELD(2, 33); SETSTR(CFG.BBSNAME, READLN(CAPACITY(CFG.BBSNAME), FIELDAGAIN)); TOUCH(CFG, BBSNAME); SAVECFG(); break;
      case 'D': SETDOOR(); SAVECFG(); break;
      case 'E': PATHENTRY(); SAVECFG(); break;
      case 'F': CFG.MULTINODE = TOGGLE(CFG.MULTINODE); TOUCH(CFG, MULTINODE); SAVECFG(); break;
      case 'J': CFG.DAEMON = TOGGLE(CFG.DAEMON); TOUCH(CFG, DAEMON); SAVECFG(); break;
      case 'K':
        FIELD(7, 5);
        CFG.TIMEMAX = static_cast<uint16_t>(NUMUNSIGNED(READLN(255, FIELDAGAIN)));
        TOUCH(CFG, TIMEMAX);
        SAVECFG();
        break;
      case 'L': CHOOSEDOOR(3); SAVECFG(); break;
      case 'M': CFG.SYSOPKEYS = TOGGLE(CFG.SYSOPKEYS); TOUCH(CFG, SYSOPKEYS); SAVECFG(); break;
      case 'Q': CLRSCR(); done = true; SAVECFG(); break;
      case '[': STEP(-1); break;
      case ']': STEP(1); break;
      default: break;  // C, G, H, I, or a change from elsewhere: only the repaint
    }
  }
}

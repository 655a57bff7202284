// The node screen: every field of the current node's record, one key each,
// saved at once; "[" and "]" step to the neighbouring nodes.
#include <string>

#include "app.h"
#include "console.h"
#include "mudvar.h"
#include "setup.h"

static void ROW(char key, std::string_view label, int labelcolour, std::string_view value) {
  TEXTCOLOR(2);
  WRITE(key);
  TEXTCOLOR(labelcolour);
  WRITE(label);
  TEXTCOLOR(15);
  WRITELN(value);
}

static std::string_view YUP(uint8_t flag) { return flag ? "Yup!" : "Nope!"; }

static std::string_view DOORNAME(uint8_t type) {
  switch (type) {
    case 1: return "Door.sys";
    case 2: return "Doorfile.sr";
    case 3: return "Local";
    case 4: return "Internal login system";
  }
  return {};  // an unknown type is shown as nothing, not corrected
}

void ECRIT() {
  CLRSCR();
  TEXTBACKGROUND(0);
  TEXTCOLOR(2);
  CLRSCR();
  ROW('A', " Sysop Name               ", 4, STR(CFG.SYSOPNAME));
  ROW('B', " BBS Name                 ", 4, STR(CFG.BBSNAME));
  ROW('D', " Doortype                 ", 4, DOORNAME(CFG.DOORTYPE));
  ROW('E', " Door file path           ", 4, CFG.DOORTYPE < 3 ? STR(CFG.PATH) : "Not needed");
  ROW('F', " Multinode?               ", 4, YUP(CFG.MULTINODE));
  ROW('J', " Daemon mode ?            ", 4, YUP(CFG.DAEMON));
  ROW('K', " Time limit :             ", 4, std::to_string(CFG.TIMEMAX));
  ROW('L', " Local node ", 4, {});
  ROW('M', " Enable sysop keys?       ", 4, YUP(CFG.SYSOPKEYS));
  WRITELN();
  ROW('[', " Previous node", 15, {});
  ROW(']', " Next node", 15, {});
  WRITELN();
  ROW('Q', " Quit", 4, {});
  WRITELN();
  WRITELN();
  TEXTCOLOR(4);
  WRITELN("Editing node: " + std::to_string(I));
  TEXTCOLOR(8);
  WRITE("Umbravel a19 Setup program");
}

// The frame of an input field just before the value on row y; the cursor
// ends on its first place.
static void FIELD(int y, uint8_t width) {
  GOTOXY(27, y);
  STRINPUT(width);
  GOTOXY(28, y);
}

static void PATHENTRY() {
  FIELD(4, 33);
  std::string t = READLN(255);
  if (t.empty() || t.back() != '/') t += '/';
  SETSTR(CFG.PATH, t);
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
    ECRIT();
    int k;
    do {
      k = READKEY();
      if (k >= 'a' && k <= 'z') k -= 32;
    } while (std::string_view("ABCDEFGHIJKLMQ[]").find(static_cast<char>(k)) == std::string_view::npos);
    switch (k) {
      case 'A': FIELD(1, 33); SETSTR(CFG.SYSOPNAME, READLN(36)); SAVECFG(); break;
      case 'B': FIELD(2, 33); SETSTR(CFG.BBSNAME, READLN(40)); SAVECFG(); break;
      case 'D': SETDOOR(); SAVECFG(); break;
      case 'E': PATHENTRY(); SAVECFG(); break;
      case 'F': CFG.MULTINODE = TOGGLE(CFG.MULTINODE); SAVECFG(); break;
      case 'J': CFG.DAEMON = TOGGLE(CFG.DAEMON); SAVECFG(); break;
      case 'K':
        FIELD(7, 5);
        CFG.TIMEMAX = static_cast<uint16_t>(NUMUNSIGNED(READLN(255)));
        SAVECFG();
        break;
      case 'L': CFG.DOORTYPE = 3; CFG.WFC = 0; SAVECFG(); break;
      case 'M': CFG.SYSOPKEYS = TOGGLE(CFG.SYSOPKEYS); SAVECFG(); break;
      case 'Q': CLRSCR(); done = true; SAVECFG(); break;
      case '[': STEP(-1); break;
      case ']': STEP(1); break;
      default: break;  // C, G, H, I: only the repaint
    }
  }
}

// The node configuration record's defaults.
#include "mudvar.h"

// WFC and TIMEMAX are left as they are: a node created by stepping from
// another keeps that node's values.
void DEFAULT(TCONFIGREC &c) {
  SETSTR(c.COMPORT, "/dev/ttyS1");
  c.DOORTYPE = 1;
  SETSTR(c.BBSNAME, "Your BBS");
  SETSTR(c.SYSOPNAME, "You");
  SETSTR(c.PATH, "/home/bbs/doors/");
  c.MULTINODE = 1;
  c.DELAY = 0;
  c.ALTCOMMIO = 0;
  c.DAEMON = 0;
  SETSTR(c.ANSWER, "ATA");
  SETSTR(c.INITS, "ATZ");
  c.SYSOPKEYS = 0;
  c.RESERVED[0] = c.RESERVED[1] = 0;
}

// The node configuration file, one per node: "umbr<I>.dat", 194 bytes.
#include <string>

#include "mudvar.h"
#include "update.h"
#include "nodename.h"

static std::string NODEFILE() { return NODENAME(I); }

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

void DEFAULT() { DEFAULT(CFG); }

void SAVECFG() { SAVEREC(NODEFILE().c_str(), NODEKIND, &CFG, CFGMARK); }

void LOADCFG() { LOADREC(NODEFILE().c_str(), NODEKIND, &CFG, CFGMARK); }

int RELOADCFG() { return RELOADREC(NODEFILE().c_str(), NODEKIND, &CFG, CFGMARK); }

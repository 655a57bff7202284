// The node configuration file, one per node: "umbr<I>.dat", 194 bytes.
#include <string>

#include "mudvar.h"

static std::string NODEFILE() { return "umbr" + std::to_string(I) + ".dat"; }

// WFC and TIMEMAX are left as they are: a node created by stepping from
// another keeps that node's values.
void DEFAULT() {
  SETSTR(CFG.COMPORT, "/dev/ttyS1");
  CFG.DOORTYPE = 1;
  SETSTR(CFG.BBSNAME, "Your BBS");
  SETSTR(CFG.SYSOPNAME, "You");
  SETSTR(CFG.PATH, "/home/bbs/doors/");
  CFG.MULTINODE = 1;
  CFG.DELAY = 0;
  CFG.ALTCOMMIO = 0;
  CFG.DAEMON = 0;
  SETSTR(CFG.ANSWER, "ATA");
  SETSTR(CFG.INITS, "ATZ");
  CFG.SYSOPKEYS = 0;
  CFG.RESERVED[0] = CFG.RESERVED[1] = 0;
}

void SAVECFG() { SAVEREC(NODEFILE().c_str(), &CFG, CFGMARK, sizeof CFG); }

void LOADCFG() { LOADREC(NODEFILE().c_str(), &CFG, CFGMARK, sizeof CFG, DEFAULT); }

bool RELOADCFG() { return RELOADREC(NODEFILE().c_str(), &CFG, CFGMARK, sizeof CFG); }

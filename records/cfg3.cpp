// "setup.dat": the game-wide settings, 356 bytes.
#include <cstring>

#include "mudvar.h"
#include "update.h"

static const char CFG3FILE[] = "setup.dat";

void DEFCFG3(TCFG3REC &g) {
  SETSTR(g.BP, "L:7");
  g.STATBAR = 0;
  const uint8_t mana[5] = {10, 5, 7, 15, 2};
  std::memcpy(g.MANAREC, mana, sizeof mana);
  g.HPREC = 9;
  std::memset(g.RESERVED, 0, sizeof g.RESERVED);
}

void DEFCFG3() { DEFCFG3(CFG3); }

void SAVECFG3() { SAVEREC(CFG3FILE, GAMEKIND, &CFG3, CFG3MARK); }

void LOADCFG3() { LOADREC(CFG3FILE, GAMEKIND, &CFG3, CFG3MARK); }

int RELOADCFG3() { return RELOADREC(CFG3FILE, GAMEKIND, &CFG3, CFG3MARK); }

// "setup.dat": the game-wide settings, 356 bytes.
#include <cstring>

#include "mudvar.h"

static const char CFG3FILE[] = "setup.dat";

void DEFCFG3() {
  SETSTR(CFG3.BP, "L:7");
  CFG3.STATBAR = 0;
  const uint8_t mana[5] = {10, 5, 7, 15, 2};
  std::memcpy(CFG3.MANAREC, mana, sizeof mana);
  CFG3.HPREC = 9;
  std::memset(CFG3.RESERVED, 0, sizeof CFG3.RESERVED);
}

void SAVECFG3() { SAVEREC(CFG3FILE, &CFG3, CFG3MARK, sizeof CFG3); }

void LOADCFG3() { LOADREC(CFG3FILE, &CFG3, CFG3MARK, sizeof CFG3, DEFCFG3); }

bool RELOADCFG3() { return RELOADREC(CFG3FILE, &CFG3, CFG3MARK, sizeof CFG3); }

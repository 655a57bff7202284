// The game settings record's defaults.
#include <cstring>

#include "mudvar.h"

void DEFCFG3(TCFG3REC &g) {
  SETSTR(g.BP, "L:7");
  g.STATBAR = 0;
  // In the order game_fields names them: plain, temple, same alignment, opposite alignment, own
  // god.
  const uint8_t mana[5] = {10, 5, 7, 15, 2};
  std::memcpy(g.MANAREC, mana, sizeof mana);
  g.HPREC = 9;
  std::memset(g.RESERVED, 0, sizeof g.RESERVED);
}

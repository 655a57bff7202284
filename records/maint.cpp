// The maintenance record's defaults.
#include <cstring>

#include "mudvar.h"

// The two filler bytes are never touched.
void DEFMAINT(TMAINTREC &m) {
  m.HEALALL = 1;
  std::memset(m.RESERVED, 0, sizeof m.RESERVED);
}

// The process-wide records: static storage, zero from the start and alive for
// the whole run.
#include "current.h"

#include <cstring>

TCONFIGREC CFG;
TMAINTREC MAINTCFG;
TCFG3REC CFG3;
TLOCKFILE LOCKFILE;
int16_t I;
uint8_t CFGMARK[sizeof(TCONFIGREC)];
uint8_t MAINTMARK[sizeof(TMAINTREC)];
uint8_t CFG3MARK[sizeof(TCFG3REC)];

void TOUCHBYTES(const void *rec, std::size_t off, std::size_t n) {
  uint8_t *mark = rec == &CFG ? CFGMARK : rec == &MAINTCFG ? MAINTMARK : rec == &CFG3 ? CFG3MARK : nullptr;
  if (mark) std::memset(mark + off, 1, n);
}

// The process-wide records: static storage, zero from the start and alive for
// the whole run.
#include "mudvar.h"

TCONFIGREC CFG;
TMAINTREC MAINTCFG;
TCFG3REC CFG3;
TLOCKFILE LOCKFILE;
int16_t I;

// "maint.dat": the heal-everything switch and 511 reserved bytes, 514 in all.
#include <cstring>

#include "mudvar.h"

static const char MAINTFILE[] = "maint.dat";

// The two filler bytes are never touched.
void DEFMAINT(TMAINTREC &m) {
  m.HEALALL = 1;
  std::memset(m.RESERVED, 0, sizeof m.RESERVED);
}

void DEFMAINT() { DEFMAINT(MAINTCFG); }

void SAVEMAINT() { SAVEREC(MAINTFILE, &MAINTCFG, MAINTMARK, sizeof MAINTCFG); }

void LOADMAINT() { LOADREC(MAINTFILE, &MAINTCFG, MAINTMARK, sizeof MAINTCFG, DEFMAINT); }

bool RELOADMAINT() { return RELOADREC(MAINTFILE, &MAINTCFG, MAINTMARK, sizeof MAINTCFG); }

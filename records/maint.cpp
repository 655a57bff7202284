// "maint.dat": the heal-everything switch and 511 reserved bytes, 514 in all.
#include <cstring>

#include "mudvar.h"

static const char MAINTFILE[] = "maint.dat";

// The two filler bytes are never touched.
void DEFMAINT() {
  MAINTCFG.HEALALL = 1;
  std::memset(MAINTCFG.RESERVED, 0, sizeof MAINTCFG.RESERVED);
}

void SAVEMAINT() { SAVEREC(MAINTFILE, &MAINTCFG, MAINTMARK, sizeof MAINTCFG); }

void LOADMAINT() { LOADREC(MAINTFILE, &MAINTCFG, MAINTMARK, sizeof MAINTCFG, DEFMAINT); }

bool RELOADMAINT() { return RELOADREC(MAINTFILE, &MAINTCFG, MAINTMARK, sizeof MAINTCFG); }

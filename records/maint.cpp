// "maint.dat": the heal-everything switch and 511 reserved bytes, 514 in all.
#include <cstring>

#include "mudvar.h"
#include "update.h"

static const char MAINTFILE[] = "maint.dat";

// The two filler bytes are never touched.
void DEFMAINT(TMAINTREC &m) {
  m.HEALALL = 1;
  std::memset(m.RESERVED, 0, sizeof m.RESERVED);
}

void DEFMAINT() { DEFMAINT(MAINTCFG); }

void SAVEMAINT() { SAVEREC(MAINTFILE, MAINTKIND, &MAINTCFG, MAINTMARK); }

void LOADMAINT() { LOADREC(MAINTFILE, MAINTKIND, &MAINTCFG, MAINTMARK); }

int RELOADMAINT() { return RELOADREC(MAINTFILE, MAINTKIND, &MAINTCFG, MAINTMARK); }

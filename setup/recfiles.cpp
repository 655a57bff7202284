// The process-wide records and their files: each procedure takes the
// record, its marks and its file from the one place that names them.
#include <string>

#include "current.h"
#include "fields.h"
#include "update.h"

std::string CFGFILE() { return RECFILE(NODEKIND, I); }
const char *MAINTFILE() { return MAINTKIND.FILE; }
const char *CFG3FILE() { return GAMEKIND.FILE; }

void DEFAULT() { DEFAULT(CFG); }
void SAVECFG() { SAVEREC(CFGFILE().c_str(), NODEKIND, &CFG, CFGMARK); }
void LOADCFG() { LOADREC(CFGFILE().c_str(), NODEKIND, &CFG, CFGMARK); }
int RELOADCFG() { return RELOADREC(CFGFILE().c_str(), NODEKIND, &CFG, CFGMARK); }

void DEFMAINT() { DEFMAINT(MAINTCFG); }
void SAVEMAINT() { SAVEREC(MAINTFILE(), MAINTKIND, &MAINTCFG, MAINTMARK); }
void LOADMAINT() { LOADREC(MAINTFILE(), MAINTKIND, &MAINTCFG, MAINTMARK); }
int RELOADMAINT() { return RELOADREC(MAINTFILE(), MAINTKIND, &MAINTCFG, MAINTMARK); }

void DEFCFG3() { DEFCFG3(CFG3); }
void SAVECFG3() { SAVEREC(CFG3FILE(), GAMEKIND, &CFG3, CFG3MARK); }
void LOADCFG3() { LOADREC(CFG3FILE(), GAMEKIND, &CFG3, CFG3MARK); }
int RELOADCFG3() { return RELOADREC(CFG3FILE(), GAMEKIND, &CFG3, CFG3MARK); }

// umbrsetup's process-wide records, their change marks and the current
// node, with the procedures that load, save and default them. Each goes
// through its own file by the shared record procedures (update.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include <string>

#include "mudvar.h"
#include "reload.h"

extern TCONFIGREC CFG;
extern TMAINTREC MAINTCFG;
extern TCFG3REC CFG3;
extern TLOCKFILE LOCKFILE;
extern int16_t I;

// What this program changed in each record since it last met its file: a
// byte per byte of the record, set for the bytes of every field an edit
// stored. A save writes these over the file's current record.
extern uint8_t CFGMARK[sizeof(TCONFIGREC)];
extern uint8_t MAINTMARK[sizeof(TMAINTREC)];
extern uint8_t CFG3MARK[sizeof(TCFG3REC)];
// Marks n bytes from offset off of CFG, MAINTCFG or CFG3 (rec) as changed
// by an edit; TOUCH(CFG, DELAY) marks a field by name. By offset, since a
// packed word's address is no word pointer.
void TOUCHBYTES(const void *rec, std::size_t off, std::size_t n);
#define TOUCH(R, F) TOUCHBYTES(&(R), offsetof(decltype(R), F), sizeof((R).F))

// The defaults put into the process-wide record; a load, as LOADREC has
// it (update.h), for node I's file and the game's and maintenance files; a
// save of the marked fields; a reload (RR_..., reload.h).
void DEFAULT();
void LOADCFG();
void SAVECFG();
int RELOADCFG();
void DEFMAINT();
void LOADMAINT();
void SAVEMAINT();
int RELOADMAINT();
void DEFCFG3();
void LOADCFG3();
void SAVECFG3();
int RELOADCFG3();
// The files of the three, as the field table names them.
std::string CFGFILE();
const char *MAINTFILE();
const char *CFG3FILE();

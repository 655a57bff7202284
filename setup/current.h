// umbrsetup's process-wide records, their change marks and the current
// node, with the procedures that load, save and default them. Each goes
// through its own file by the shared record procedures (update.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include <string>
#include <string_view>

#include "fields.h"
#include "journal.h"
#include "mudvar.h"
#include "reload.h"

extern TCONFIGREC CFG;
extern TMAINTREC MAINTCFG;
extern TCFG3REC CFG3;
extern TLOCKFILE LOCKFILE;
extern int16_t I;
// This program's journal: each save, load that writes, lock table rebuild
// and reset is a change of its own, named by the screen it came from
// (command). Its failures are never shown: the edit matters more.
extern journal journaled;

// What this program changed in each record since it last met its file: a
// byte per byte of the record, set for the bytes of every field an edit
// stored. A save writes these over the file's current record.
extern uint8_t cfg_mark[sizeof(TCONFIGREC)];
extern uint8_t maint_mark[sizeof(TMAINTREC)];
extern uint8_t cfg3_mark[sizeof(TCFG3REC)];

// Field f of the process-wide record of kind k: n bytes stored at its start
// and the whole field marked, so that no edit goes without its mark.
void put_field(const rec_kind &k, const field_def &f, const void *bytes, std::size_t n);
// A text cut to the field; the bytes past its new length are left alone.
void put_text(const rec_kind &k, const field_def &f, std::string_view t);
// A byte, flag, door type or word, cut to its size as a cast would.
void put_number(const rec_kind &k, const field_def &f, uint32_t v);
// A text field's text, a damaged length clamped to the field; a number.
std::string_view text_of(const rec_kind &k, const field_def &f);
uint32_t number_of(const rec_kind &k, const field_def &f);

// The defaults put into the process-wide record; a load, as load_rec has
// it (update.h), for node I's file and the game's and maintenance files; a
// save of the marked fields; a reload (reloaded, reload.h).
void DEFAULT();
void LOADCFG();
void SAVECFG();
reloaded reload_cfg();
void DEFMAINT();
void LOADMAINT();
void SAVEMAINT();
reloaded reload_maint();
void DEFCFG3();
void LOADCFG3();
void SAVECFG3();
reloaded reload_cfg3();
// The files of the three, as the field table names them.
std::string cfg_file();
const char *maint_file();
const char *cfg3_file();

// The process-wide records and their files: each procedure takes the
// record, its marks and its file from the one place that names them.
#include <string>

#include "current.h"
#include "fields.h"
#include "update.h"

std::string cfg_file() { return rec_file(node_kind, I); }
const char *maint_file() { return maint_kind.file; }
const char *cfg3_file() { return game_kind.file; }

// The argument picks the overload that takes a record, so this is no recursion.
void DEFAULT() { DEFAULT(CFG); }
void SAVECFG() {
  // Each save starts a change of its own, so two toggles in a row are not journaled as one.
  journal_next(journaled);
  // The temporary name lives until the call ends, so its pointer must not be kept.
  save_rec(cfg_file().c_str(), node_kind, &CFG, cfg_mark, &journaled);
}
void LOADCFG() {
  journal_next(journaled);
  load_rec(cfg_file().c_str(), node_kind, &CFG, cfg_mark, &journaled);
}
// Takes the same mark as the load and the save, but starts no change and passes no journal.
reloaded reload_cfg() { return reload_rec(cfg_file().c_str(), node_kind, &CFG, cfg_mark); }

void DEFMAINT() { DEFMAINT(MAINTCFG); }
void SAVEMAINT() {
  journal_next(journaled);
  // The file name does not depend on I, so every node shares this record.
  save_rec(maint_file(), maint_kind, &MAINTCFG, maint_mark, &journaled);
}
void LOADMAINT() {
  journal_next(journaled);
  load_rec(maint_file(), maint_kind, &MAINTCFG, maint_mark, &journaled);
}
reloaded reload_maint() { return reload_rec(maint_file(), maint_kind, &MAINTCFG, maint_mark); }

void DEFCFG3() { DEFCFG3(CFG3); }
void SAVECFG3() {
  journal_next(journaled);
  save_rec(cfg3_file(), game_kind, &CFG3, cfg3_mark, &journaled);
}
void LOADCFG3() {
  journal_next(journaled);
  load_rec(cfg3_file(), game_kind, &CFG3, cfg3_mark, &journaled);
}
reloaded reload_cfg3() { return reload_rec(cfg3_file(), game_kind, &CFG3, cfg3_mark); }

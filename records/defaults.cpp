// The records' defaults, each field's as its entry in the field table
// gives it. A field without one (WFC, TIMEMAX, the fillers) is left alone,
// so that a node created by stepping from another keeps that node's WFC and
// time limit; a text's default is stored as set_str stores a text, the bytes
// past its length left as they were.
#include <cstring>

#include "fields.h"
#include "mudvar.h"

void defaults(const rec_kind &k, uint8_t *rec) {
  for (int i = 0; i < k.nfields; i++) {
    const field_def &f = k.fields[i];
    uint8_t *at = rec + f.off;
    if (f.no_default) continue;
    if (f.kind == field_kind::text) {
      std::size_t n = std::strlen(f.def_text);
      n = n < f.size ? n : f.size;
      std::memcpy(at + 1, f.def_text, n);
      at[0] = static_cast<uint8_t>(n);
    } else if (f.kind == field_kind::bytes) {
      std::memset(at, static_cast<int>(f.def_number), f.span);
    } else {
      for (unsigned b = 0; b < f.span; b++) at[b] = static_cast<uint8_t>(f.def_number >> (8 * b));  // little-endian
    }
  }
}

void DEFAULT(TCONFIGREC &c) { defaults(node_kind, reinterpret_cast<uint8_t *>(&c)); }
void DEFMAINT(TMAINTREC &m) { defaults(maint_kind, reinterpret_cast<uint8_t *>(&m)); }
void DEFCFG3(TCFG3REC &g) { defaults(game_kind, reinterpret_cast<uint8_t *>(&g)); }

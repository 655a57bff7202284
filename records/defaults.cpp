// The records' defaults, each field's as its entry in the field table
// gives it. A field without one (WFC, TIMEMAX, the fillers) is left alone,
// so that a node created by stepping from another keeps that node's WFC and
// time limit; a text's default is stored as SETSTR stores a text, the bytes
// past its length left as they were.
#include <cstring>

#include "fields.h"
#include "mudvar.h"

void DEFAULTS(const RECKIND &k, uint8_t *rec) {
  for (int i = 0; i < k.NF; i++) {
    const FIELD &f = k.F[i];
    uint8_t *at = rec + f.OFF;
    if (f.no_default) continue;
    if (f.K == TEXT) {
      std::size_t n = std::strlen(f.def_text);
      n = n < f.SIZE ? n : f.SIZE;
      std::memcpy(at + 1, f.def_text, n);
      at[0] = static_cast<uint8_t>(n);
    } else if (f.K == BYTES) {
      std::memset(at, static_cast<int>(f.def_number), f.SPAN);
    } else {
      for (unsigned b = 0; b < f.SPAN; b++) at[b] = static_cast<uint8_t>(f.def_number >> (8 * b));  // little-endian
    }
  }
}

void DEFAULT(TCONFIGREC &c) { DEFAULTS(NODEKIND, reinterpret_cast<uint8_t *>(&c)); }
void DEFMAINT(TMAINTREC &m) { DEFAULTS(MAINTKIND, reinterpret_cast<uint8_t *>(&m)); }
void DEFCFG3(TCFG3REC &g) { DEFAULTS(GAMEKIND, reinterpret_cast<uint8_t *>(&g)); }

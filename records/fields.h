// The fields of the three records by name, with the door types
// (doortypes.h): the facts that umbrctl and umbrsetup's editors share.
// Offsets and sizes come from the record types, so a layout is written once,
// in mudvar.h, and the build stops when the fields no longer cover a record
// byte for byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "doortypes.h"
#include "mudvar.h"

// ---- fields
enum class KIND { TEXT, FLAG, BYTE, WORD, DOOR, BYTES };
using enum KIND;
struct FIELD {
  const char *NAME;  // as umbrctl takes it
  KIND K;
  unsigned OFF, SIZE;  // SIZE: a text's capacity, else the bytes it takes
  bool SHOWN;          // a column of show's table
  unsigned SPAN;       // the bytes it takes in the record, a text's length byte included
  // A path of the file system that the game appends a file name to: ASCII,
  // ending in "/" (DOORPATH, doorpath.h).
  bool is_path = false;
  // Its default, as both programs create a missing file: def_text for a
  // text (its length byte and characters; the bytes past them are left),
  // else def_number (a run of bytes: each byte). no_default: a field that
  // the defaults leave as the record holds it.
  const char *def_text = nullptr;
  unsigned def_number = 0;
  bool no_default = false;
};
// Which record a kind is.
enum class RECID { REC_NODE, REC_GAME, REC_MAINT };
using enum RECID;
struct RECKIND {
  const char *WHAT;  // "node", "game", "maint"
  const FIELD *F;
  int NF;
  unsigned SIZE;
  RECID ID;
  const char *FILE;  // its file in the data directory; a node's is named by its number
};

// A field's SIZE: a short string's capacity, else the bytes of its type.
template <class T>
inline constexpr unsigned CAPOF = sizeof(T);
template <std::size_t N>
inline constexpr unsigned CAPOF<SHORTSTR<N>> = N;

// A field's default, the last argument of each entry.
#define UMBR_TEXT(t) t, 0, false
#define UMBR_NUMBER(n) nullptr, n, false
#define UMBR_KEEP nullptr, 0, true

#define UMBR_FIELD(REC, M, NAME, K, SHOWN, DEF) \
  FIELD { NAME, K, offsetof(REC, M), CAPOF<decltype(REC::M)>, SHOWN, sizeof(REC::M), false, DEF }
#define UMBR_PATH(REC, M, NAME, SHOWN, DEF) \
  FIELD { NAME, TEXT, offsetof(REC, M), CAPOF<decltype(REC::M)>, SHOWN, sizeof(REC::M), true, DEF }
// Byte k of an array member, a field of its own.
#define UMBR_ITEM(REC, M, k, NAME, K, SHOWN, DEF)                                                                 \
  FIELD {                                                                                                         \
    NAME, K, offsetof(REC, M) + (k) * sizeof(REC::M[0]), sizeof(REC::M[0]), SHOWN, sizeof(REC::M[0]), false, DEF \
  }

// In the order that show, export and the lists of names give them.
inline constexpr FIELD NODEF[] = {
    UMBR_FIELD(TCONFIGREC, SYSOPNAME, "sysop-name", TEXT, true, UMBR_TEXT("You")),
    UMBR_FIELD(TCONFIGREC, BBSNAME, "bbs-name", TEXT, true, UMBR_TEXT("Your BBS")),
    UMBR_FIELD(TCONFIGREC, DOORTYPE, "door-type", DOOR, true, UMBR_NUMBER(1)),
    UMBR_PATH(TCONFIGREC, PATH, "door-path", true, UMBR_TEXT("/home/bbs/doors/")),
    UMBR_FIELD(TCONFIGREC, MULTINODE, "multinode", FLAG, true, UMBR_NUMBER(1)),
    UMBR_FIELD(TCONFIGREC, DAEMON, "daemon", FLAG, true, UMBR_NUMBER(0)),
    UMBR_FIELD(TCONFIGREC, TIMEMAX, "time-limit", WORD, true, UMBR_KEEP),
    UMBR_FIELD(TCONFIGREC, SYSOPKEYS, "sysop-keys", FLAG, true, UMBR_NUMBER(0)),
    UMBR_FIELD(TCONFIGREC, DELAY, "delay", WORD, true, UMBR_NUMBER(0)),
    // never on a screen; wfc after door-type, so that a wfc given beside a
    // door type wins over the one the door type sets
    UMBR_FIELD(TCONFIGREC, COMPORT, "com-port", TEXT, false, UMBR_TEXT("/dev/ttyS1")),
    UMBR_FIELD(TCONFIGREC, ALTCOMMIO, "alt-comm-io", FLAG, false, UMBR_NUMBER(0)),
    UMBR_FIELD(TCONFIGREC, WFC, "wfc", FLAG, false, UMBR_KEEP),
    UMBR_FIELD(TCONFIGREC, ANSWER, "modem-answer", TEXT, false, UMBR_TEXT("ATA")),
    UMBR_FIELD(TCONFIGREC, INITS, "modem-init", TEXT, false, UMBR_TEXT("ATZ")),
    UMBR_FIELD(TCONFIGREC, RESERVED, "reserved", BYTES, false, UMBR_NUMBER(0)),
};
inline constexpr FIELD GAMEF[] = {
    UMBR_FIELD(TCFG3REC, BP, "bp-formula", TEXT, true, UMBR_TEXT("L:7")),
    UMBR_FIELD(TCFG3REC, STATBAR, "stat-bar", FLAG, true, UMBR_NUMBER(0)),
    UMBR_ITEM(TCFG3REC, MANAREC, 0, "mana-recovery", BYTE, true, UMBR_NUMBER(10)),
    UMBR_ITEM(TCFG3REC, MANAREC, 1, "mana-recovery-temple", BYTE, true, UMBR_NUMBER(5)),
    UMBR_ITEM(TCFG3REC, MANAREC, 2, "mana-recovery-same-alignment", BYTE, true, UMBR_NUMBER(7)),
    UMBR_ITEM(TCFG3REC, MANAREC, 3, "mana-recovery-opposite-alignment", BYTE, true, UMBR_NUMBER(15)),
    UMBR_ITEM(TCFG3REC, MANAREC, 4, "mana-recovery-own-god", BYTE, true, UMBR_NUMBER(2)),
    UMBR_FIELD(TCFG3REC, HPREC, "hp-recovery", BYTE, true, UMBR_NUMBER(9)),
    UMBR_FIELD(TCFG3REC, RESERVED, "reserved", BYTES, false, UMBR_NUMBER(0)),
};
inline constexpr FIELD MAINTF[] = {
    UMBR_FIELD(TMAINTREC, HEALALL, "heal-everything", FLAG, true, UMBR_NUMBER(1)),
    UMBR_FIELD(TMAINTREC, FILL1, "filler-1", BYTE, false, UMBR_KEEP),
    UMBR_FIELD(TMAINTREC, RESERVED, "reserved", BYTES, false, UMBR_NUMBER(0)),
    UMBR_FIELD(TMAINTREC, FILL2, "filler-2", BYTE, false, UMBR_KEEP),
};
#undef UMBR_FIELD
#undef UMBR_PATH
#undef UMBR_ITEM
#undef UMBR_TEXT
#undef UMBR_NUMBER
#undef UMBR_KEEP

inline constexpr RECKIND NODEKIND = {"node", NODEF, sizeof NODEF / sizeof *NODEF, sizeof(TCONFIGREC), REC_NODE, nullptr};
inline constexpr RECKIND GAMEKIND = {"game", GAMEF, sizeof GAMEF / sizeof *GAMEF, sizeof(TCFG3REC), REC_GAME,
                                     "setup.dat"};
inline constexpr RECKIND MAINTKIND = {"maint", MAINTF, sizeof MAINTF / sizeof *MAINTF, sizeof(TMAINTREC), REC_MAINT,
                                      "maint.dat"};

// The file that holds a record of kind k: node's "umbr<node>.dat", else the
// kind's one file.
std::string RECFILE(const RECKIND &k, int node);
// The defaults of kind k over rec, field by field (defaults.cpp), as both
// programs create a missing file; the bytes a default leaves alone keep
// what rec holds.
void DEFAULTS(const RECKIND &k, uint8_t *rec);

// Whether the fields cover the record exactly: every byte, reserved ones
// included, in exactly one field, and each field of a size its kind can
// hold (a text one length byte more than its capacity, a word two bytes).
constexpr bool TILES(const RECKIND &k) {
  unsigned sum = 0;
  for (int i = 0; i < k.NF; i++) {
    const FIELD &f = k.F[i];
    bool fits = f.K == TEXT ? f.SPAN == f.SIZE + 1 && f.SIZE <= 255
                : f.K == WORD ? f.SPAN == 2 && f.SIZE == 2
                : f.K == BYTES ? f.SPAN == f.SIZE && f.SIZE > 0
                               : f.SPAN == 1 && f.SIZE == 1;
    if (!fits || f.OFF + f.SPAN > k.SIZE) return false;
    sum += f.SPAN;
  }
  for (unsigned b = 0; b < k.SIZE; b++) {
    int n = 0;
    for (int i = 0; i < k.NF; i++) n += k.F[i].OFF <= b && b < k.F[i].OFF + k.F[i].SPAN;
    if (n != 1) return false;
  }
  return sum == k.SIZE;
}
static_assert(TILES(NODEKIND), "the node fields must cover TCONFIGREC byte for byte");
static_assert(TILES(GAMEKIND), "the game fields must cover TCFG3REC byte for byte");
static_assert(TILES(MAINTKIND), "the maint fields must cover TMAINTREC byte for byte");

// Whether every default fits its field: a text's within the capacity, a
// number within the field's bytes (a run's within one byte), and a text
// default on a text alone.
constexpr bool defaults_fit(const RECKIND &k) {
  for (int i = 0; i < k.NF; i++) {
    const FIELD &f = k.F[i];
    if (f.no_default) continue;
    if ((f.K == TEXT) != (f.def_text != nullptr)) return false;
    if (f.K == TEXT) {
      unsigned n = 0;
      while (f.def_text[n]) n++;
      if (n > f.SIZE) return false;
    } else if (f.def_number >> (8 * (f.K == BYTES ? 1 : f.SPAN)) != 0) {
      return false;
    }
  }
  return true;
}
static_assert(defaults_fit(NODEKIND) && defaults_fit(GAMEKIND) && defaults_fit(MAINTKIND),
              "a default must fit its field");

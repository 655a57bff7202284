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
enum class field_kind { text, flag, byte, word, door, bytes };
struct field_def {
  const char *name;  // as umbrctl takes it
  field_kind kind;
  unsigned off, size;  // SIZE: a text's capacity, else the bytes it takes
  bool shown;          // a column of show's table
  unsigned span;       // the bytes it takes in the record, a text's length byte included
  // A path of the file system that the game appends a file name to: ASCII,
  // ending in "/" (door_path, doorpath.h).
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
enum class rec_id { node, game, maint };
struct rec_kind {
  const char *what;  // "node", "game", "maint"
  const field_def *fields;
  int nfields;
  unsigned size;
  rec_id id;
  const char *file;  // its file in the data directory; a node's is named by its number
};

// A field's SIZE: a short string's capacity, else the bytes of its type.
template <class t>
inline constexpr unsigned cap_of = sizeof(t);
template <std::size_t cap>
inline constexpr unsigned cap_of<short_str<cap>> = cap;

// A field's default, the last argument of each entry.
#define UMBR_TEXT(t) t, 0, false
#define UMBR_NUMBER(n) nullptr, n, false
#define UMBR_KEEP nullptr, 0, true

#define UMBR_FIELD(rec_type, m, name, kind, shown, def) \
  field_def { name, kind, offsetof(rec_type, m), cap_of<decltype(rec_type::m)>, shown, sizeof(rec_type::m), false, def }
#define UMBR_PATH(rec_type, m, name, shown, def) \
  field_def { name, field_kind::text, offsetof(rec_type, m), cap_of<decltype(rec_type::m)>, shown, sizeof(rec_type::m), true, def }
// Byte k of an array member, a field of its own.
#define UMBR_ITEM(rec_type, m, k, name, kind, shown, def)                                                                 \
  field_def {                                                                                                         \
    name, kind, offsetof(rec_type, m) + (k) * sizeof(rec_type::m[0]), sizeof(rec_type::m[0]), shown, sizeof(rec_type::m[0]), false, def \
  }

// In the order that show, export and the lists of names give them.
inline constexpr field_def node_fields[] = {
    UMBR_FIELD(TCONFIGREC, SYSOPNAME, "sysop-name", field_kind::text, true, UMBR_TEXT("You")),
    UMBR_FIELD(TCONFIGREC, BBSNAME, "bbs-name", field_kind::text, true, UMBR_TEXT("Your BBS")),
    UMBR_FIELD(TCONFIGREC, DOORTYPE, "door-type", field_kind::door, true, UMBR_NUMBER(1)),
    UMBR_PATH(TCONFIGREC, PATH, "door-path", true, UMBR_TEXT("/home/bbs/doors/")),
    UMBR_FIELD(TCONFIGREC, MULTINODE, "multinode", field_kind::flag, true, UMBR_NUMBER(1)),
    UMBR_FIELD(TCONFIGREC, DAEMON, "daemon", field_kind::flag, true, UMBR_NUMBER(0)),
    UMBR_FIELD(TCONFIGREC, TIMEMAX, "time-limit", field_kind::word, true, UMBR_KEEP),
    UMBR_FIELD(TCONFIGREC, SYSOPKEYS, "sysop-keys", field_kind::flag, true, UMBR_NUMBER(0)),
    UMBR_FIELD(TCONFIGREC, DELAY, "delay", field_kind::word, true, UMBR_NUMBER(0)),
    // never on a screen; wfc after door-type, so that a wfc given beside a
    // door type wins over the one the door type sets
    UMBR_FIELD(TCONFIGREC, COMPORT, "com-port", field_kind::text, false, UMBR_TEXT("/dev/ttyS1")),
    UMBR_FIELD(TCONFIGREC, ALTCOMMIO, "alt-comm-io", field_kind::flag, false, UMBR_NUMBER(0)),
    UMBR_FIELD(TCONFIGREC, WFC, "wfc", field_kind::flag, false, UMBR_KEEP),
    UMBR_FIELD(TCONFIGREC, ANSWER, "modem-answer", field_kind::text, false, UMBR_TEXT("ATA")),
    UMBR_FIELD(TCONFIGREC, INITS, "modem-init", field_kind::text, false, UMBR_TEXT("ATZ")),
    UMBR_FIELD(TCONFIGREC, RESERVED, "reserved", field_kind::bytes, false, UMBR_NUMBER(0)),
};
inline constexpr field_def game_fields[] = {
    UMBR_FIELD(TCFG3REC, BP, "bp-formula", field_kind::text, true, UMBR_TEXT("L:7")),
    UMBR_FIELD(TCFG3REC, STATBAR, "stat-bar", field_kind::flag, true, UMBR_NUMBER(0)),
    UMBR_ITEM(TCFG3REC, MANAREC, 0, "mana-recovery", field_kind::byte, true, UMBR_NUMBER(10)),
    UMBR_ITEM(TCFG3REC, MANAREC, 1, "mana-recovery-temple", field_kind::byte, true, UMBR_NUMBER(5)),
    UMBR_ITEM(TCFG3REC, MANAREC, 2, "mana-recovery-same-alignment", field_kind::byte, true, UMBR_NUMBER(7)),
    UMBR_ITEM(TCFG3REC, MANAREC, 3, "mana-recovery-opposite-alignment", field_kind::byte, true, UMBR_NUMBER(15)),
    UMBR_ITEM(TCFG3REC, MANAREC, 4, "mana-recovery-own-god", field_kind::byte, true, UMBR_NUMBER(2)),
    UMBR_FIELD(TCFG3REC, HPREC, "hp-recovery", field_kind::byte, true, UMBR_NUMBER(9)),
    UMBR_FIELD(TCFG3REC, RESERVED, "reserved", field_kind::bytes, false, UMBR_NUMBER(0)),
};
inline constexpr field_def maint_fields[] = {
    UMBR_FIELD(TMAINTREC, HEALALL, "heal-everything", field_kind::flag, true, UMBR_NUMBER(1)),
    UMBR_FIELD(TMAINTREC, fill1, "filler-1", field_kind::byte, false, UMBR_KEEP),
    UMBR_FIELD(TMAINTREC, RESERVED, "reserved", field_kind::bytes, false, UMBR_NUMBER(0)),
    UMBR_FIELD(TMAINTREC, fill2, "filler-2", field_kind::byte, false, UMBR_KEEP),
};
#undef UMBR_FIELD
#undef UMBR_PATH
#undef UMBR_ITEM
#undef UMBR_TEXT
#undef UMBR_NUMBER
#undef UMBR_KEEP

inline constexpr rec_kind node_kind = {"node", node_fields, sizeof node_fields / sizeof *node_fields, sizeof(TCONFIGREC), rec_id::node, nullptr};
inline constexpr rec_kind game_kind = {"game", game_fields, sizeof game_fields / sizeof *game_fields, sizeof(TCFG3REC), rec_id::game,
                                     "setup.dat"};
inline constexpr rec_kind maint_kind = {"maint", maint_fields, sizeof maint_fields / sizeof *maint_fields, sizeof(TMAINTREC), rec_id::maint,
                                      "maint.dat"};

// The file that holds a record of kind k: node's "umbr<node>.dat", else the
// kind's one file.
std::string rec_file(const rec_kind &k, int node);
// The defaults of kind k over rec, field by field (defaults.cpp), as both
// programs create a missing file; the bytes a default leaves alone keep
// what rec holds.
void defaults(const rec_kind &k, uint8_t *rec);

// Whether the fields cover the record exactly: every byte, reserved ones
// included, in exactly one field, and each field of a size its kind can
// hold (a text one length byte more than its capacity, a word two bytes).
constexpr bool tiles(const rec_kind &k) {
  unsigned sum = 0;
  for (int i = 0; i < k.nfields; i++) {
    const field_def &f = k.fields[i];
    bool fits = f.kind == field_kind::text ? f.span == f.size + 1 && f.size <= 255
                : f.kind == field_kind::word ? f.span == 2 && f.size == 2
                : f.kind == field_kind::bytes ? f.span == f.size && f.size > 0
                               : f.span == 1 && f.size == 1;
    if (!fits || f.off + f.span > k.size) return false;
    sum += f.span;
  }
  for (unsigned b = 0; b < k.size; b++) {
    int n = 0;
    for (int i = 0; i < k.nfields; i++) n += k.fields[i].off <= b && b < k.fields[i].off + k.fields[i].span;
    if (n != 1) return false;
  }
  return sum == k.size;
}
static_assert(tiles(node_kind), "the node fields must cover TCONFIGREC byte for byte");
static_assert(tiles(game_kind), "the game fields must cover TCFG3REC byte for byte");
static_assert(tiles(maint_kind), "the maint fields must cover TMAINTREC byte for byte");

// Whether every default fits its field: a text's within the capacity, a
// number within the field's bytes (a run's within one byte), and a text
// default on a text alone.
constexpr bool defaults_fit(const rec_kind &k) {
  for (int i = 0; i < k.nfields; i++) {
    const field_def &f = k.fields[i];
    if (f.no_default) continue;
    if ((f.kind == field_kind::text) != (f.def_text != nullptr)) return false;
    if (f.kind == field_kind::text) {
      unsigned n = 0;
      while (f.def_text[n]) n++;
      if (n > f.size) return false;
    } else if (f.def_number >> (8 * (f.kind == field_kind::bytes ? 1 : f.span)) != 0) {
      return false;
    }
  }
  return true;
}
static_assert(defaults_fit(node_kind) && defaults_fit(game_kind) && defaults_fit(maint_kind),
              "a default must fit its field");

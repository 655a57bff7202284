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
  // Where it lies in the record, from the record type (UMBR_AT). size is a
  // text's capacity, else the bytes it takes; span is the bytes it takes in
  // the record, a text's length byte included.
  unsigned off, size, span;
  bool in_show = false;  // a column of show's table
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

// A field's size: a short string's capacity, else the bytes of its type.
template <class t>
inline constexpr unsigned cap_of = sizeof(t);
template <std::size_t cap>
inline constexpr unsigned cap_of<short_str<cap>> = cap;

// The place of member m of a record type, as the designators .off, .size
// and .span, so that the table never restates the layout of mudvar.h.
#define UMBR_AT(rec_type, m) \
  .off = offsetof(rec_type, m), .size = cap_of<decltype(rec_type::m)>, .span = sizeof(rec_type::m)
// The place of byte k of an array member, a field of its own.
#define UMBR_ITEM_AT(rec_type, m, k)                                                      \
  .off = offsetof(rec_type, m) + (k) * sizeof(rec_type::m[0]), .size = sizeof(rec_type::m[0]), \
  .span = sizeof(rec_type::m[0])

// In the order that show, export and the lists of names give them. The
// order also decides which of two fields given in one command is stored
// last: wfc comes after door-type, so that a wfc given beside a door type
// wins over the one the door type sets.
inline constexpr field_def node_fields[] = {
    {.name = "sysop-name", .kind = field_kind::text, UMBR_AT(TCONFIGREC, SYSOPNAME), .in_show = true, .def_text = "You"},
    {.name = "bbs-name", .kind = field_kind::text, UMBR_AT(TCONFIGREC, BBSNAME), .in_show = true, .def_text = "Your BBS"},
    {.name = "door-type", .kind = field_kind::door, UMBR_AT(TCONFIGREC, DOORTYPE), .in_show = true, .def_number = 1},
    {.name = "door-path", .kind = field_kind::text, UMBR_AT(TCONFIGREC, PATH), .in_show = true, .is_path = true,
     .def_text = "/home/bbs/doors/"},
    {.name = "multinode", .kind = field_kind::flag, UMBR_AT(TCONFIGREC, MULTINODE), .in_show = true, .def_number = 1},
    {.name = "daemon", .kind = field_kind::flag, UMBR_AT(TCONFIGREC, DAEMON), .in_show = true, .def_number = 0},
    {.name = "time-limit", .kind = field_kind::word, UMBR_AT(TCONFIGREC, TIMEMAX), .in_show = true, .no_default = true},
    {.name = "sysop-keys", .kind = field_kind::flag, UMBR_AT(TCONFIGREC, SYSOPKEYS), .in_show = true, .def_number = 0},
    {.name = "delay", .kind = field_kind::word, UMBR_AT(TCONFIGREC, DELAY), .in_show = true, .def_number = 0},
    // The fields below are never on a screen.
    {.name = "com-port", .kind = field_kind::text, UMBR_AT(TCONFIGREC, COMPORT), .def_text = "/dev/ttyS1"},
    {.name = "alt-comm-io", .kind = field_kind::flag, UMBR_AT(TCONFIGREC, ALTCOMMIO), .def_number = 0},
    {.name = "wfc", .kind = field_kind::flag, UMBR_AT(TCONFIGREC, WFC), .no_default = true},
    {.name = "modem-answer", .kind = field_kind::text, UMBR_AT(TCONFIGREC, ANSWER), .def_text = "ATA"},
    {.name = "modem-init", .kind = field_kind::text, UMBR_AT(TCONFIGREC, INITS), .def_text = "ATZ"},
    {.name = "reserved", .kind = field_kind::bytes, UMBR_AT(TCONFIGREC, RESERVED), .def_number = 0},
};
inline constexpr field_def game_fields[] = {
    {.name = "bp-formula", .kind = field_kind::text, UMBR_AT(TCFG3REC, BP), .in_show = true, .def_text = "L:7"},
    {.name = "stat-bar", .kind = field_kind::flag, UMBR_AT(TCFG3REC, STATBAR), .in_show = true, .def_number = 0},
    {.name = "mana-recovery", .kind = field_kind::byte, UMBR_ITEM_AT(TCFG3REC, MANAREC, 0), .in_show = true,
     .def_number = 10},
    {.name = "mana-recovery-temple", .kind = field_kind::byte, UMBR_ITEM_AT(TCFG3REC, MANAREC, 1), .in_show = true,
     .def_number = 5},
    {.name = "mana-recovery-same-alignment", .kind = field_kind::byte, UMBR_ITEM_AT(TCFG3REC, MANAREC, 2),
     .in_show = true, .def_number = 7},
    {.name = "mana-recovery-opposite-alignment", .kind = field_kind::byte, UMBR_ITEM_AT(TCFG3REC, MANAREC, 3),
     .in_show = true, .def_number = 15},
    {.name = "mana-recovery-own-god", .kind = field_kind::byte, UMBR_ITEM_AT(TCFG3REC, MANAREC, 4), .in_show = true,
     .def_number = 2},
    {.name = "hp-recovery", .kind = field_kind::byte, UMBR_AT(TCFG3REC, HPREC), .in_show = true, .def_number = 9},
    {.name = "reserved", .kind = field_kind::bytes, UMBR_AT(TCFG3REC, RESERVED), .def_number = 0},
};
inline constexpr field_def maint_fields[] = {
    {.name = "heal-everything", .kind = field_kind::flag, UMBR_AT(TMAINTREC, HEALALL), .in_show = true, .def_number = 1},
    {.name = "filler-1", .kind = field_kind::byte, UMBR_AT(TMAINTREC, fill1), .no_default = true},
    {.name = "reserved", .kind = field_kind::bytes, UMBR_AT(TMAINTREC, RESERVED), .def_number = 0},
    {.name = "filler-2", .kind = field_kind::byte, UMBR_AT(TMAINTREC, fill2), .no_default = true},
};
#undef UMBR_AT
#undef UMBR_ITEM_AT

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

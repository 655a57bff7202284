// The door types as the game numbers them: their names in both programs and
// what each one asks of the node's other fields.
#pragma once
#include <cstddef>
#include <cstdint>

#include "mudvar.h"

struct TDOORTYPE {
  const char *KEY;     // umbrctl's word
  const char *NAME;    // on the node screen
  const char *CHOICE;  // its line in the door type chooser
  bool WFC;            // waits for calls: only the internal login system
  // The drop file the BBS writes for each call, its name put straight
  // after the door path; null when the type has none.
  const char *DROPFILE;
};
// Types 1 to 4, as the game numbers them.
inline constexpr TDOORTYPE DOORTYPES[4] = {
    {"door.sys", "Door.sys", " Door.sys", false, "DOOR.SYS"},
    {"doorfile.sr", "Doorfile.sr", " Doorfile.sr", false, "DOORFILE.SR"},
    {"local", "Local", " Local / Daemon", false, nullptr},
    {"internal", "Internal login system", " Internal login system", true, nullptr},
};
// Door type t, or null for a byte outside 1 to 4.
constexpr const TDOORTYPE *DOORTYPEOF(unsigned t) { return t >= 1 && t <= 4 ? &DOORTYPES[t - 1] : nullptr; }
// The WFC byte that choosing type t sets.
constexpr uint8_t DOORWFC(unsigned t) { return DOORTYPEOF(t) && DOORTYPEOF(t)->WFC; }
// The drop file's name for type t, or null when it needs no door path.
constexpr const char *DOORDROPFILE(unsigned t) { return DOORTYPEOF(t) ? DOORTYPEOF(t)->DROPFILE : nullptr; }
// Whether the node screen shows the door path, or "Not needed": types 1 and
// 2, and 0, which no chooser sets but an old file may hold.
constexpr bool DOORPATHSHOWN(unsigned t) { return t < 3; }

// How a new door type carries its WFC byte. umbrsetup's chooser writes it
// even for the type the node already has; umbrctl, and the update applying
// a type that another program wrote, only on a change of type, so that a
// wfc set by hand stays while the type does.
enum class DOORWFCRULE { WFC_ALWAYS, WFC_ON_CHANGE };
using enum DOORWFCRULE;

// Door type t put into a node record's bytes, its WFC as the rule has it.
inline void PUTDOORTYPE(uint8_t *rec, unsigned t, DOORWFCRULE rule) {
  uint8_t &type = rec[offsetof(TCONFIGREC, DOORTYPE)];
  if (rule == WFC_ON_CHANGE && type == t) return;
  type = static_cast<uint8_t>(t);
  rec[offsetof(TCONFIGREC, WFC)] = DOORWFC(t);
}

// The door types as the game numbers them: their names in both programs and
// what each one asks of the node's other fields.
#pragma once
#include <cstddef>
#include <cstdint>

#include "mudvar.h"

struct door_type_info {
  const char *key;     // umbrctl's word
  const char *name;    // on the node screen
  const char *choice;  // its line in the door type chooser
  bool WFC;            // waits for calls: only the internal login system
  // The drop file the BBS writes for each call, its name put straight
  // after the door path; null when the type has none.
  const char *drop_file;
};
// Types 1 to 4, as the game numbers them.
inline constexpr door_type_info door_types[4] = {
    {"door.sys", "Door.sys", " Door.sys", false, "DOOR.SYS"},
    {"doorfile.sr", "Doorfile.sr", " Doorfile.sr", false, "DOORFILE.SR"},
    {"local", "Local", " Local / Daemon", false, nullptr},
    {"internal", "Internal login system", " Internal login system", true, nullptr},
};
// The Local door type, which the node screen's L key chooses at once.
inline constexpr uint8_t door_local = 3;
// Door type t, or null for a byte outside 1 to 4.
constexpr const door_type_info *door_type_of(unsigned t) { return t >= 1 && t <= 4 ? &door_types[t - 1] : nullptr; }
// The WFC byte that choosing type t sets.
constexpr uint8_t door_wfc(unsigned t) { return door_type_of(t) && door_type_of(t)->WFC; }
// The drop file's name for type t, or null when it needs no door path.
constexpr const char *door_drop_file(unsigned t) { return door_type_of(t) ? door_type_of(t)->drop_file : nullptr; }
// Whether the node screen shows the door path, or "Not needed": types 1 and
// 2, and 0, which no chooser sets but an old file may hold.
constexpr bool door_path_shown(unsigned t) { return t < 3; }

// How a new door type carries its WFC byte. umbrsetup's chooser writes it
// even for the type the node already has; umbrctl, and the update applying
// a type that another program wrote, only on a change of type, so that a
// wfc set by hand stays while the type does.
enum class door_wfc_rule { always, on_change };

// Door type t put into a node record's bytes, its WFC as the rule has it.
inline void put_door_type(uint8_t *rec, unsigned t, door_wfc_rule rule) {
  uint8_t &type = rec[offsetof(TCONFIGREC, DOORTYPE)];
  if (rule == door_wfc_rule::on_change && type == t) return;
  type = static_cast<uint8_t>(t);
  rec[offsetof(TCONFIGREC, WFC)] = door_wfc(t);
}

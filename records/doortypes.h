// The door types as the game numbers them: their names in both programs and
// what each one asks of the node's other fields.
#pragma once
#include <cstdint>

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

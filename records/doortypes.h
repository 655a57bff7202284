// The door types as the game numbers them: their names in both programs and
// what each one asks of the node's other fields.
#pragma once
#include <cstdint>

struct TDOORTYPE {
  const char *KEY;     // umbrctl's word
  const char *NAME;    // on the node screen
  const char *CHOICE;  // its line in the door type chooser
  bool WFC;            // waits for calls: only the internal login system
  bool DROPFILE;       // writes a drop file into the door path
};
// Types 1 to 4, as the game numbers them.
inline constexpr TDOORTYPE DOORTYPES[4] = {
    {"door.sys", "Door.sys", " Door.sys", false, true},
    {"doorfile.sr", "Doorfile.sr", " Doorfile.sr", false, true},
    {"local", "Local", " Local / Daemon", false, false},
    {"internal", "Internal login system", " Internal login system", true, false},
};
// Door type t, or null for a byte outside 1 to 4.
constexpr const TDOORTYPE *DOORTYPEOF(unsigned t) { return t >= 1 && t <= 4 ? &DOORTYPES[t - 1] : nullptr; }
// The WFC byte that choosing type t sets.
constexpr uint8_t DOORWFC(unsigned t) { return DOORTYPEOF(t) && DOORTYPEOF(t)->WFC; }
// Whether a node of type t needs its door path.
constexpr bool DOORDROPFILE(unsigned t) { return DOORTYPEOF(t) && DOORTYPEOF(t)->DROPFILE; }

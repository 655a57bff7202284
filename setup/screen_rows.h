// The lines of umbrsetup's screens, top down: a line's row is its place in
// its table. Each line names the fields it shows and edits, how its value
// is shown and what its key does; the painters, the key loops, the live
// screens' view and the change marks all read these tables. Plain data and
// constexpr look-ups only, so that the tests can read the rows too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fields.h"

namespace screens {

// What a line is. Unseen lines are keys that the screen takes but does not
// show; they come after every shown line.
enum class line { entry, blank, step, heading, editing, title, unseen };

// How a line shows its value, in white after its label.
enum class show {
  none,       // no value, and the colour stays
  empty,      // no value, in white
  text,       // the text as stored
  formula,    // the text from the input column, cut at the screen's edge
  yup,        // "Yup!" / "Nope!"
  truth,      // "True" / "False"
  door_name,  // the door type's name, nothing for an unknown type
  door_path,  // the path, or "Not needed" for a type that needs none
  number,     // a number
  seconds,    // "N s"
  delay,      // "N ms", or "Nope!" for 0
};

// What a line's key does.
enum class act {
  none,
  repaint,       // only paints the screen again
  text_entry,    // a text typed in the field on the line
  number_entry,  // a number typed in the field; a byte refuses more than 255
  toggle,
  path_entry,    // the door path, checked (doorpath.h)
  door_chooser,  // the door type chooser
  local_node,    // the Local door type at once
  step_back,     // the previous node
  step_on,       // the next node
  quit,
  node_screen,
  maint_screen,
  game_screen,
  lockfile,
  reset,
};

// A line names only the members it needs; the rest take these defaults.
struct screen_line {
  line kind = line::blank;
  char key = 0;                 // 0: none
  const char *label = nullptr;  // after the key, padded by hand to where the value begins
  // The fields it shows and edits; the value shown is the last one's. D
  // and L write WFC, then DOORTYPE; E shows its path by the door type
  // before it.
  const field_def *field = nullptr;
  const field_def *also = nullptr;
  show how = show::none;
  act does = act::none;
  uint8_t at = 0;     // the column of the input field's frame
  uint8_t width = 0;  // the input field's width
  const char *help[4] = {};  // shown while the field is open
};

// The field whose value a line shows.
constexpr const field_def *value_field(const screen_line &l) { return l.also ? l.also : l.field; }

// A field of a record kind by the name umbrctl takes: a name that is not
// there stops the build.
constexpr const field_def *field_of(const rec_kind &k, std::string_view name) {
  for (int i = 0; i < k.nfields; i++)
    if (k.fields[i].name == name) return &k.fields[i];
  throw "no field of that name";
}

// The row of the line for a key, or of the first line of a kind; 0 if none.
template <std::size_t n>
constexpr int row_of(const screen_line (&t)[n], char key) {
  for (std::size_t i = 0; i < n; i++)
    if (t[i].key == key && t[i].kind != line::unseen) return static_cast<int>(i) + 1;
  return 0;
}
template <std::size_t n>
constexpr int row_of(const screen_line (&t)[n], line kind) {
  for (std::size_t i = 0; i < n; i++)
    if (t[i].kind == kind) return static_cast<int>(i) + 1;
  return 0;
}

// The shown lines first, then the unseen ones; every key once.
template <std::size_t n>
constexpr bool well_formed(const screen_line (&t)[n]) {
  bool unseen = false;
  for (std::size_t i = 0; i < n; i++) {
    if (unseen && t[i].kind != line::unseen) return false;
    unseen = t[i].kind == line::unseen;
    for (std::size_t j = 0; j < i; j++)
      if (t[i].key && t[i].key == t[j].key) return false;
  }
  return true;
}

inline constexpr const char *range_help = "from 0 to 255. 0 to disable recovery";

inline constexpr screen_line menu_lines[] = {
    {.kind = line::entry, .key = 'A', .label = " Node configuration  ", .does = act::node_screen},
    {.kind = line::entry, .key = 'B', .label = " Maintenance configuration   ", .does = act::maint_screen},
    {.kind = line::entry, .key = 'G', .label = " Game configuration   ", .does = act::game_screen},
    {.kind = line::entry, .key = 'L', .label = " Redo lockfile ", .does = act::lockfile},
    {.kind = line::entry, .key = 'R', .label = " Reset Game", .does = act::reset},
    {.kind = line::entry, .key = 'D', .label = " Delay instead of pause? ", .field = field_of(node_kind, "delay"),
     .how = show::delay, .does = act::number_entry, .at = 27, .width = 5},
    {.kind = line::blank},
    {.kind = line::entry, .key = 'Q', .label = " Quit                ", .does = act::quit},
    {.kind = line::blank},
    {.kind = line::title, .label = "Umbravel a19 Setup program"},
};

inline constexpr screen_line node_lines[] = {
    {.kind = line::entry, .key = 'A', .label = " Sysop Name               ",
     .field = field_of(node_kind, "sysop-name"), .how = show::text, .does = act::text_entry, .at = 27, .width = 33},
    {.kind = line::entry, .key = 'B', .label = " BBS Name                 ", .field = field_of(node_kind, "bbs-name"),
     .how = show::text, .does = act::text_entry, .at = 27, .width = 33},
    {.kind = line::entry, .key = 'D', .label = " Doortype                 ", .field = field_of(node_kind, "wfc"),
     .also = field_of(node_kind, "door-type"), .how = show::door_name, .does = act::door_chooser},
    {.kind = line::entry, .key = 'E', .label = " Door file path           ",
     .field = field_of(node_kind, "door-type"), .also = field_of(node_kind, "door-path"), .how = show::door_path,
     .does = act::path_entry, .at = 27, .width = 33},
    {.kind = line::entry, .key = 'F', .label = " Multinode?               ",
     .field = field_of(node_kind, "multinode"), .how = show::yup, .does = act::toggle},
    {.kind = line::entry, .key = 'J', .label = " Daemon mode ?            ", .field = field_of(node_kind, "daemon"),
     .how = show::yup, .does = act::toggle},
    {.kind = line::entry, .key = 'K', .label = " Time limit :             ",
     .field = field_of(node_kind, "time-limit"), .how = show::number, .does = act::number_entry, .at = 27,
     .width = 5},
    {.kind = line::entry, .key = 'L', .label = " Local node ", .field = field_of(node_kind, "wfc"),
     .also = field_of(node_kind, "door-type"), .how = show::empty, .does = act::local_node},
    {.kind = line::entry, .key = 'M', .label = " Enable sysop keys?       ",
     .field = field_of(node_kind, "sysop-keys"), .how = show::yup, .does = act::toggle},
    {.kind = line::blank},
    {.kind = line::step, .key = '[', .label = " Previous node", .does = act::step_back},
    {.kind = line::step, .key = ']', .label = " Next node", .does = act::step_on},
    {.kind = line::blank},
    {.kind = line::entry, .key = 'Q', .label = " Quit", .how = show::empty, .does = act::quit},
    {.kind = line::blank},
    {.kind = line::blank},
    {.kind = line::editing, .label = "Editing node: "},
    {.kind = line::title, .label = "Umbravel a19 Setup program"},
    // keys kept from the game's own setup program, which do nothing here
    {.kind = line::unseen, .key = 'C', .does = act::repaint},
    {.kind = line::unseen, .key = 'G', .does = act::repaint},
    {.kind = line::unseen, .key = 'H', .does = act::repaint},
    {.kind = line::unseen, .key = 'I', .does = act::repaint},
};

inline constexpr screen_line game_lines[] = {
    {.kind = line::entry, .key = 'A', .label = " Build Points formula   ", .field = field_of(game_kind, "bp-formula"),
     .how = show::formula, .does = act::text_entry, .at = 26, .width = 40,
     .help = {"Form: First number : second number", "Variables: L = user level",
              "The first number is divided by the second one",
              "To multiply, write: 'cL' or 'Lc' where c is a constant"}},
    {.kind = line::entry, .key = 'B', .label = " Stat Bar               ", .field = field_of(game_kind, "stat-bar"),
     .how = show::yup, .does = act::toggle},
    {.kind = line::entry, .key = 'C', .label = " Normal Mana recovery   ",
     .field = field_of(game_kind, "mana-recovery"), .how = show::seconds, .does = act::number_entry, .at = 26,
     .width = 3, .help = {"Normal Mana recovery. Number of seconds before a user gain one mp", range_help}},
    {.kind = line::entry, .key = 'D', .label = " mp recovery at temple  ",
     .field = field_of(game_kind, "mana-recovery-temple"), .how = show::seconds, .does = act::number_entry, .at = 26,
     .width = 3, .help = {"Mana recovery in worshipped god place (circle,temple,...) in seconds", range_help}},
    {.kind = line::entry, .key = 'E', .label = " Same alignement temple ",
     .field = field_of(game_kind, "mana-recovery-same-alignment"), .how = show::seconds, .does = act::number_entry,
     .at = 26, .width = 3, .help = {"Mana recovery when in the place of a god of the same alignement", range_help}},
    {.kind = line::entry, .key = 'F', .label = " Different aln temple   ",
     .field = field_of(game_kind, "mana-recovery-opposite-alignment"), .how = show::seconds,
     .does = act::number_entry, .at = 26, .width = 3,
     .help = {"Mana recovery in a place for a god of opposite alignement", range_help}},
    {.kind = line::entry, .key = 'G', .label = " MP rec at real temple  ",
     .field = field_of(game_kind, "mana-recovery-own-god"), .how = show::seconds, .does = act::number_entry, .at = 26,
     .width = 3, .help = {"Mana recovery when user is in a place for his real god.", range_help}},
    {.kind = line::entry, .key = 'H', .label = " Hit Points recovery    ",
     .field = field_of(game_kind, "hp-recovery"), .how = show::seconds, .does = act::number_entry, .at = 26,
     .width = 3, .help = {"Normal Hitpoints recovery. Number of seconds before a user gain one hp", range_help}},
    {.kind = line::blank},
    {.kind = line::entry, .key = 'Q', .label = " Quit   ", .does = act::quit},
    {.kind = line::blank},
    {.kind = line::unseen, .key = '\x1b', .does = act::quit},
};

inline constexpr screen_line maint_lines[] = {
    {.kind = line::heading, .label = "Maintenance Stuff"},
    {.kind = line::entry, .key = 'A', .label = " Heal Everything?    ",
     .field = field_of(maint_kind, "heal-everything"), .how = show::truth, .does = act::toggle},
    {.kind = line::blank},
    {.kind = line::blank},
    {.kind = line::entry, .key = 'Q', .label = " Quit                ", .does = act::quit},
};

static_assert(well_formed(menu_lines) && well_formed(node_lines) && well_formed(game_lines) &&
              well_formed(maint_lines));

}  // namespace screens

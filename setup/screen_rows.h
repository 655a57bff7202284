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
  local_node,    // door type 3 at once
  step_back,     // the previous node
  step_on,       // the next node
  quit,
  node_screen,
  maint_screen,
  game_screen,
  lockfile,
  reset,
};

struct screen_line {
  line kind;
  char key;           // 0: none
  const char *label;  // after the key
  // The fields it shows and edits; the value shown is the last one's. D
  // and L write WFC, then DOORTYPE; E shows its path by the door type
  // before it.
  const field_def *field;
  const field_def *also;
  show how;
  act does;
  uint8_t at;     // the column of the input field's frame
  uint8_t width;  // the input field's width
  const char *help[4];  // shown while the field is open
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
    {line::entry, 'A', " Node configuration  ", nullptr, nullptr, show::none, act::node_screen, 0, 0, {}},
    {line::entry, 'B', " Maintenance configuration   ", nullptr, nullptr, show::none, act::maint_screen, 0, 0, {}},
    {line::entry, 'G', " Game configuration   ", nullptr, nullptr, show::none, act::game_screen, 0, 0, {}},
    {line::entry, 'L', " Redo lockfile ", nullptr, nullptr, show::none, act::lockfile, 0, 0, {}},
    {line::entry, 'R', " Reset Game", nullptr, nullptr, show::none, act::reset, 0, 0, {}},
    {line::entry, 'D', " Delay instead of pause? ", field_of(node_kind, "delay"), nullptr, show::delay,
     act::number_entry, 27, 5, {}},
    {line::blank, 0, nullptr, nullptr, nullptr, show::none, act::none, 0, 0, {}},
    {line::entry, 'Q', " Quit                ", nullptr, nullptr, show::none, act::quit, 0, 0, {}},
    {line::blank, 0, nullptr, nullptr, nullptr, show::none, act::none, 0, 0, {}},
    {line::title, 0, "Umbravel a19 Setup program", nullptr, nullptr, show::none, act::none, 0, 0, {}},
};

inline constexpr screen_line node_lines[] = {
    {line::entry, 'A', " Sysop Name               ", field_of(node_kind, "sysop-name"), nullptr, show::text,
     act::text_entry, 27, 33, {}},
    {line::entry, 'B', " BBS Name                 ", field_of(node_kind, "bbs-name"), nullptr, show::text,
     act::text_entry, 27, 33, {}},
    {line::entry, 'D', " Doortype                 ", field_of(node_kind, "wfc"), field_of(node_kind, "door-type"),
     show::door_name, act::door_chooser, 0, 0, {}},
    {line::entry, 'E', " Door file path           ", field_of(node_kind, "door-type"), field_of(node_kind, "door-path"),
     show::door_path, act::path_entry, 27, 33, {}},
    {line::entry, 'F', " Multinode?               ", field_of(node_kind, "multinode"), nullptr, show::yup, act::toggle,
     0, 0, {}},
    {line::entry, 'J', " Daemon mode ?            ", field_of(node_kind, "daemon"), nullptr, show::yup, act::toggle, 0,
     0, {}},
    {line::entry, 'K', " Time limit :             ", field_of(node_kind, "time-limit"), nullptr, show::number,
     act::number_entry, 27, 5, {}},
    {line::entry, 'L', " Local node ", field_of(node_kind, "wfc"), field_of(node_kind, "door-type"), show::empty,
     act::local_node, 0, 0, {}},
    {line::entry, 'M', " Enable sysop keys?       ", field_of(node_kind, "sysop-keys"), nullptr, show::yup,
     act::toggle, 0, 0, {}},
    {line::blank, 0, nullptr, nullptr, nullptr, show::none, act::none, 0, 0, {}},
    {line::step, '[', " Previous node", nullptr, nullptr, show::none, act::step_back, 0, 0, {}},
    {line::step, ']', " Next node", nullptr, nullptr, show::none, act::step_on, 0, 0, {}},
    {line::blank, 0, nullptr, nullptr, nullptr, show::none, act::none, 0, 0, {}},
    {line::entry, 'Q', " Quit", nullptr, nullptr, show::empty, act::quit, 0, 0, {}},
    {line::blank, 0, nullptr, nullptr, nullptr, show::none, act::none, 0, 0, {}},
    {line::blank, 0, nullptr, nullptr, nullptr, show::none, act::none, 0, 0, {}},
    {line::editing, 0, "Editing node: ", nullptr, nullptr, show::none, act::none, 0, 0, {}},
    {line::title, 0, "Umbravel a19 Setup program", nullptr, nullptr, show::none, act::none, 0, 0, {}},
    // keys kept from the game's own setup program, which do nothing here
    {line::unseen, 'C', nullptr, nullptr, nullptr, show::none, act::repaint, 0, 0, {}},
    {line::unseen, 'G', nullptr, nullptr, nullptr, show::none, act::repaint, 0, 0, {}},
    {line::unseen, 'H', nullptr, nullptr, nullptr, show::none, act::repaint, 0, 0, {}},
    {line::unseen, 'I', nullptr, nullptr, nullptr, show::none, act::repaint, 0, 0, {}},
};

inline constexpr screen_line game_lines[] = {
    {line::entry, 'A', " Build Points formula   ", field_of(game_kind, "bp-formula"), nullptr, show::formula,
     act::text_entry, 26, 40,
     {"Form: First number : second number", "Variables: L = user level",
      "The first number is divided by the second one", "To multiply, write: 'cL' or 'Lc' where c is a constant"}},
    {line::entry, 'B', " Stat Bar               ", field_of(game_kind, "stat-bar"), nullptr, show::yup, act::toggle, 0,
     0, {}},
    {line::entry, 'C', " Normal Mana recovery   ", field_of(game_kind, "mana-recovery"), nullptr, show::seconds,
     act::number_entry, 26, 3, {"Normal Mana recovery. Number of seconds before a user gain one mp", range_help}},
    {line::entry, 'D', " mp recovery at temple  ", field_of(game_kind, "mana-recovery-temple"), nullptr, show::seconds,
     act::number_entry, 26, 3, {"Mana recovery in worshipped god place (circle,temple,...) in seconds", range_help}},
    {line::entry, 'E', " Same alignement temple ", field_of(game_kind, "mana-recovery-same-alignment"), nullptr,
     show::seconds, act::number_entry, 26, 3,
     {"Mana recovery when in the place of a god of the same alignement", range_help}},
    {line::entry, 'F', " Different aln temple   ", field_of(game_kind, "mana-recovery-opposite-alignment"), nullptr,
     show::seconds, act::number_entry, 26, 3, {"Mana recovery in a place for a god of opposite alignement", range_help}},
    {line::entry, 'G', " MP rec at real temple  ", field_of(game_kind, "mana-recovery-own-god"), nullptr, show::seconds,
     act::number_entry, 26, 3, {"Mana recovery when user is in a place for his real god.", range_help}},
    {line::entry, 'H', " Hit Points recovery    ", field_of(game_kind, "hp-recovery"), nullptr, show::seconds,
     act::number_entry, 26, 3, {"Normal Hitpoints recovery. Number of seconds before a user gain one hp", range_help}},
    {line::blank, 0, nullptr, nullptr, nullptr, show::none, act::none, 0, 0, {}},
    {line::entry, 'Q', " Quit   ", nullptr, nullptr, show::none, act::quit, 0, 0, {}},
    {line::blank, 0, nullptr, nullptr, nullptr, show::none, act::none, 0, 0, {}},
    {line::unseen, '\x1b', nullptr, nullptr, nullptr, show::none, act::quit, 0, 0, {}},
};

inline constexpr screen_line maint_lines[] = {
    {line::heading, 0, "Maintenance Stuff", nullptr, nullptr, show::none, act::none, 0, 0, {}},
    {line::entry, 'A', " Heal Everything?    ", field_of(maint_kind, "heal-everything"), nullptr, show::truth,
     act::toggle, 0, 0, {}},
    {line::blank, 0, nullptr, nullptr, nullptr, show::none, act::none, 0, 0, {}},
    {line::blank, 0, nullptr, nullptr, nullptr, show::none, act::none, 0, 0, {}},
    {line::entry, 'Q', " Quit                ", nullptr, nullptr, show::none, act::quit, 0, 0, {}},
};

static_assert(well_formed(menu_lines) && well_formed(node_lines) && well_formed(game_lines) &&
              well_formed(maint_lines));

}  // namespace screens

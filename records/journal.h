// The journal of changes that both programs keep in the data directory's
// .umbrsetup/journal: one JSON object a line, appended, never rewritten.
// Every line of one change carries the change's number, taken from
// .umbrsetup/counter under the journal's lock (flock on the folder) before
// the change's first write. The game never reads any of it.
//
// A line, its keys always in this order (so that a reader in a hurry, and
// the counter's rebuild, find the number at the start):
//   {"change":12,"time":"2026-12-18T08:30:00.123Z","program":"umbrctl",
//    "command":"set","user":"alice","sudo_user":"bob","undoes":7,
//    "kind":"field", ...}
// sudo_user only where SUDO_USER is set, undoes only on the lines of an
// undo (the change whose line this one takes back). Then by kind:
//   "field": "file":"umbr3.dat","field":"door-path","at":4,"old":HEX,"new":HEX
//       the field's whole span, old and new, as hex digits.
//   "whole": "file":"umbr3.dat","old_size":-1,"old":HEX,"new":HEX
//       a file made whole: created (old_size -1, old "") or a short one
//       (old_size bytes, all of them in old); new is the whole record.
//   "lock":  "file":"lockfile.lck","old_size":N,"old":HEX,"new":HEX
//       a rebuild of the lock table: the old length and bytes, the new 256.
//   "reset": "folder":".umbrsetup/reset-12","files":[{"name":"users.dat",
//       "to":".umbrsetup/reset-12/users.dat"},{"name":"news1.dat",
//       "deleted":true}]
//       where a reset's files went; folder is null when nothing was kept.
// An undo's lines may carry two marks more ("removed", "back"), which
// umbrctl's reader explains (umbrctl/history.h).
// Names (files, users) are bytes; each is written as the code point of its
// value (\u00XX for controls, quotes, backslashes and bytes above 126), so
// any name survives and the line stays UTF-8.
#pragma once
#include <fcntl.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fields.h"
#include "reclock.h"

extern const char journal_dir[];      // ".umbrsetup"
extern const char journal_file[];     // ".umbrsetup/journal"
extern const char journal_older[];    // ".umbrsetup/journal.1"
extern const char journal_counter[];  // ".umbrsetup/counter"
// How the journal's files are opened, on top of the access mode: never
// through a link, never as the controlling terminal or across an exec, and
// never waiting on a pipe in their place.
inline constexpr int journal_flags = O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
// Past this size the journal becomes journal.1 when the next change takes
// its number.
inline constexpr long journal_max = 8L << 20;

// The folder and journal that a change over many files keeps open from
// one append to the next, with what they were when opened; -1 when none.
struct journal_held {
  int dir = -1, fd = -1;
  dev_t dev = 0;
  ino_t dir_ino = 0, ino = 0;
  off_t end = -1;  // the journal's size after this program's last locked append
};

// One program's journal: what each line says of its change, and how the
// appends went. A program keeps one, as it keeps its lock_waits.
struct journal {
  const char *program = "";  // "umbrsetup" or "umbrctl"
  std::string command = {};  // umbrctl's command, or umbrsetup's screen
  bool off = false;          // --no-journal: no number taken, no line written
  long undoes = 0;           // set by an undo while it writes a change's lines back
  long change = 0;           // this change's number; 0 until taken
  std::string time = {};     // when it was taken
  lock_waits waits = {};     // the journal lock, once its wait ran out
  int err = 0;               // the first failure to take a number or append
  // What went unrecorded: the files (or what) whose lines could not be
  // appended, each once, in order.
  std::vector<std::string> unrecorded = {};
  // Whether the folder and journal stay open between the appends of one
  // change, until journal_next or journal_release: a change of many files
  // then pays a lock and two lstats an append, not two opens and closes.
  bool hold = false;
  journal_held held = {};
};

// Begins a new change: the next write takes a new number.
void journal_next(journal &j);
// Closes what hold kept open. 0, or -1 with errno (j.err set, the change
// named in j.unrecorded) where the close found a failed write.
int journal_release(journal &j);
// The change's number, taken once: 0, or -1 with errno (j.err set). The
// folder is made (0775) when missing; a journal past journal_max becomes
// journal.1 first.
int journal_take(journal &j);

// The lines of one change, each ending in a newline.
std::string journal_field(const journal &j, const std::string &file, const field_def &f, const uint8_t *old,
                          const uint8_t *now);
// kind: "whole" or "lock"; old_size -1 for a file that did not exist, and
// old its first old_n bytes (all of them, for a record; the first 256 of
// a lock table).
std::string journal_whole(const journal &j, const char *kind, const std::string &file, long old_size,
                          const uint8_t *old, std::size_t old_n, const uint8_t *now, std::size_t n);
struct reset_moved {
  std::string name;
  std::string to;  // where it went; empty when it was deleted
};
// folder: where the reset kept its files, or empty.
std::string journal_reset(const journal &j, const std::string &folder, const std::vector<reset_moved> &files);

// Appends lines in one write under the journal's lock (or without it,
// once its wait ran out), on a new line when the journal ends torn. 0, or
// -1 with errno (j.err set, what put in j.unrecorded: the file the lines
// are about). Nothing is written when j is off or lines is empty; a change
// whose number could not be taken has its lines refused.
int journal_append(journal &j, const std::string &lines, const std::string &what);

// Whether this program can append to the journal here: the folder (or,
// when missing, the directory it would be made in) and the journal file
// are of the right type and open to this user. 0, or -1 with errno, why
// ("is a symbolic link", "is writable by others", ...) and at, the path it
// is said of (journal_dir, journal_file or journal_counter).
int journal_check(std::string &why, const char *&at);

// Bytes as hex digits, and back (false on anything else).
std::string to_hex(const uint8_t *p, std::size_t n);
bool from_hex(const std::string &s, std::vector<uint8_t> &out);
// A name's bytes as a JSON string, quotes included.
std::string json_name(const std::string &s);

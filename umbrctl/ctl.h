// umbrctl: the configuration from the command line, over the same records
// as umbrsetup. Each command returns the exit status.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fields.h"
#include "journal.h"
#include "nodename.h"
#include "update.h"

// Exit statuses.
enum { exit_ok = 0, exit_found = 1, exit_usage = 2, exit_file = 3 };

// ---- fields of the records (the table: fields.h)
const field_def *find_field(const rec_kind &k, std::string_view name);
std::string field_names(const rec_kind &k);
// Why a name is no field of k ("no such node field ..."), with the
// closest name.
std::string no_field(const rec_kind &k, std::string_view name);
// The word nearest to a mistyped one, or "" when none is near.
std::string closest(std::string_view name, const std::vector<std::string> &words);
// The value as show and get print it; without glyphs a text keeps its
// control bytes, for an export's escapes and exact comparisons.
std::string val_text(const field_def &f, const uint8_t *rec, bool glyphs = true);
// What a stored field holds outside the rules, each with a stable code.
struct oddity {
  const char *code;
  std::string what;
};
std::vector<oddity> oddities(const field_def &f, const uint8_t *rec);
// Stores a value given as text; false, with why, when it is refused. For
// set (cli), door-path gets its closing "/" as the editor gives it.
bool store_text(const field_def &f, uint8_t *rec, std::string_view v, bool cli, std::string &why);
// Stores the raw byte that an export writes for a flag or door type
// outside the rules, or a number.
bool store_number(const field_def &f, uint8_t *rec, long long v, std::string &why);
bool store_flag(const field_def &f, uint8_t *rec, bool v, std::string &why);

// ---- {node}: each node's own number in the text fields of a node
std::string node_value(const field_def &f, std::string_view v, int n);
// A value of set or copy as its edits: one for every node (or for game and
// maint, nodes null, where {node} is refused), or one for each of nodes
// where {node} makes them differ; each refusal reported.
bool edit_value(const rec_kind &k, const field_def &f, std::string_view v, const std::vector<int> *nodes,
               std::vector<edit> &each);

// ---- text
// The control bytes 0 to 31 and 127 as their glyphs, or as themselves.
std::string to_utf8(std::string_view cp437, bool glyphs = true);
bool control_byte(unsigned char b);
// The glyphs of the control bytes are refused; with escaped (a TOML text,
// where only an escape gives one) the controls U+0000 to U+001F and U+007F
// are taken as those bytes.
bool to_cp437(std::string_view utf8, std::string &out, std::string &why, bool escaped = false);
// "..." with everything that could act on a terminal escaped: as \xNN for
// messages, as TOML's \uNNNN in an export. named leaves the quotes off a
// name that needs none.
std::string quote(std::string_view s, bool toml = false);
std::string named(std::string_view s);

// ---- files
enum class file_state { ok, missing, too_short, bad };
struct loaded {
  file_state state;
  std::size_t got;
  // file_state::bad: why, as the reports made later tell it, taken when
  // the read failed: "error 13 (Permission denied)", or "not a regular
  // file" for a pipe or a device where a record belongs.
  std::string fault = {};
};
loaded read_rec(const char *name, void *rec, std::size_t n);
// The warning that a file's lock wait ran out and the command went on
// without its lock; said once per file, since such a file is not waited for
// again. lock: why the lock was not held (rec_lock's errno), or 0.
void tell_lock_wait(const std::string &name, int lock);
// The files whose lock wait ran out in this command: each is waited for,
// and told, once.
extern lock_waits waited;
// The command's journal: the whole command is one change, its number
// taken before the first write. off under --no-journal.
extern journal journaled;
// Whether the journal can take this command's lines: exit_ok, or
// exit_file told, with nothing written; exit_ok under --no-journal.
int journal_ready();
// After the writes: exit_file, told with the changes that went
// unrecorded, where an append failed; else status.
int journal_done(int status);
std::string state_text(const loaded &l, std::size_t n);
// Before a write pass, what can be foreseen of its files: one that cannot
// be opened for writing, a directory that does not let a missing one be
// made, or a dangling link into a directory where its file cannot be. It
// looks, and opens nothing for writing: exit_ok, or exit_file with the
// first refusal told.
int foresee_writes(const std::vector<std::string> &names);
// The write pass, once foresee_writes (or look_group) found nothing in the
// way: signals held, each file in turn gets its edits (update_rec: the
// defaults under a missing or short one); a failure stops the pass, saying
// how many files were written before it.
int write_group(const std::vector<std::string> &names, const std::vector<const rec_kind *> &kinds,
               const std::vector<const std::vector<edit> *> &edits);
// Before the write pass of set and copy: each file looked at, so that one
// that cannot be opened for reading stops the command with nothing written
// (a read that fails inside the file is met by the update) (exit_file,
// told as "NAME: unreadable, ...; nothing " then nothing). A file that
// cannot be written but already holds what its edits give it is left out
// of names and edits, and counted as left as it was; every other file is
// kept for the update, which reads it once. Then foresee_writes for the
// files kept that may not be written.
int look_group(std::vector<std::string> &names, const rec_kind &k, std::vector<const std::vector<edit> *> &edits,
               const char *nothing);
// Every node file present, ascending; false, told, when the directory
// cannot be listed.
bool all_nodes(std::vector<int> &v);
std::string here();  // the working directory's name, for messages
// NODES: a number, a range, a list of both, or all: exit_ok, exit_usage
// with why, or exit_file when all cannot be listed (told already).
int node_list(std::string_view s, std::vector<int> &out, std::string &why);
bool parse_nodes(std::string_view s, std::vector<int> &out, std::string &why);  // node_list == exit_ok
bool parse_node(std::string_view s, int &n);
// What set and get work on: game, maint, or NODES with a file name each.
struct target_files {
  const rec_kind *kind = &node_kind;
  std::vector<int> nodes;  // empty for game and maint
  std::vector<std::string> names;
};
// exit_ok, or the status with its message told: a bad NODES (with
// or_else after the reason) or no node at all (verb names the command).
int parse_target(std::string_view s, const char *verb, const char *or_else, target_files &t);
std::string ranges(const std::vector<int> &v);  // ascending nodes as 0-3,7
// A text's columns, each character one, and the text cut to w columns with
// a mark where it is longer (w 0: as it is), as show fits the terminal.
std::size_t text_width(std::string_view s);
std::string cut(const std::string &s, std::size_t w);
// Signals wait while a group of files is written, so that a group is
// never cut short by one; the hold's end puts back the mask from before.
void hold_signals(bool hold);

// ---- reporting
extern bool quiet;  // no messages (the fuzz target)
// The one way to tell a failure or a warning, as git's error() tells one:
// "umbrctl: msg" on standard error, and status given back, so that a
// failing step ends with "return report_error(exit_file, ...)"; a warning
// or a note on a command that goes on gives exit_ok. For a failed call, err is its
// errno, which the caller saves before anything of the message is built
// (the working directory's name comes from getcwd, which may change
// errno); its text follows msg, and after follows it.
int report_error(int status, const std::string &msg);
int report_error(int status, int err, const std::string &msg, const std::string &after = "");
std::string errno_text(int err);    // "error 13 (Permission denied)"
// errno_text, or "not a regular file" for a record's place that a pipe or
// a device holds.
std::string fault_text(int err, bool not_regular);

// ---- what a write command did: files written (created among them), and
// those left as they were, for the summary line
struct tally {
  unsigned written, created, same;
};
extern tally tallied;
extern bool verbose;  // -v: the summary line even off a terminal
void summary(const char *what);  // "3 files written (1 created), 2 left as they were"

// ---- commands; out collects standard output
// width: the terminal's columns, which the table fits; 0 for a pipe, uncut.
int cmd_show(std::string &out, const std::vector<int> *nodes, bool json, std::size_t width = 0);
int cmd_get(std::string &out, std::string_view target, std::string_view field);
int cmd_set(std::string_view target, const std::vector<std::string> &assigns);
int cmd_copy(std::string_view from, std::string_view nodes, const std::vector<std::string> &assigns);
int cmd_check(std::string &out, bool json);
int cmd_export(std::string &out, const std::vector<int> *nodes);
// The largest text import takes: above the largest export (65,536 nodes,
// every text at its limit and every character an escape, some 82 MiB).
constexpr std::size_t import_max = std::size_t{96} << 20;
int cmd_import(std::string &out, const std::string &text, const std::string &name, bool dry);
int cmd_lock();
int cmd_reset(std::string &out, bool dry, bool yes, const std::string *backup);
// Removes the kept folders of the resets asked for (all, with none); out
// says the room each gave back, and all of them.
int cmd_forget(std::string &out, const std::vector<long> &asked);
// log: the journal's changes, newest first, those that the query picks.
struct log_query {
  std::string target;  // "" for all, else NODES, game, maint, lock or reset
  std::string field;   // "" for all
  std::string since;   // "" for all, else RFC 3339
  long count = -1;     // -n: at most this many changes; -1 for all
  bool json = false;
};
int cmd_log(std::string &out, const log_query &q, std::size_t width = 0);
// undo: the changes taken back, newest first (none: the newest change not
// undone yet), as one new change; dry: checked and told, nothing written.
int cmd_undo(std::string &out, const std::vector<long> &changes, bool dry);

// umbrctl: the configuration from the command line, over the same records
// as umbrsetup. Each command returns the exit status.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fields.h"
#include "nodename.h"
#include "update.h"

// Exit statuses.
enum { EXIT_OK = 0, EXIT_FOUND = 1, EXIT_USAGE = 2, EXIT_FILE = 3 };

// ---- fields of the records (the table: fields.h)
const FIELD *FINDFIELD(const RECKIND &k, std::string_view name);
std::string FIELDNAMES(const RECKIND &k);
// Why a name is no field of k ("no such node field ..."), with the
// closest name.
std::string NOFIELD(const RECKIND &k, std::string_view name);
// The word nearest to a mistyped one, or "" when none is near.
std::string CLOSEST(std::string_view name, const std::vector<std::string> &words);
// The value as show and get print it; without glyphs a text keeps its
// control bytes, for an export's escapes and exact comparisons.
std::string VALTEXT(const FIELD &f, const uint8_t *rec, bool glyphs = true);
// What a stored field holds outside the rules, each with a stable code.
struct ODDITY {
  const char *CODE;
  std::string WHAT;
};
std::vector<ODDITY> ODDITIES(const FIELD &f, const uint8_t *rec);
// Stores a value given as text; false, with why, when it is refused. For
// set (cli), door-path gets its closing "/" as the editor gives it.
bool PUTTEXT(const FIELD &f, uint8_t *rec, std::string_view v, bool cli, std::string &why);
// Stores the raw byte that an export writes for a flag or door type
// outside the rules, or a number.
bool PUTNUMBER(const FIELD &f, uint8_t *rec, long long v, std::string &why);
bool PUTFLAG(const FIELD &f, uint8_t *rec, bool v, std::string &why);

// ---- {node}: each node's own number in the text fields of a node
std::string NODEVALUE(const FIELD &f, std::string_view v, int n);
// A value of set or copy as its edits: one for every node (or for game and
// maint, nodes null, where {node} is refused), or one for each of nodes
// where {node} makes them differ; each refusal reported.
bool EDITVALUE(const RECKIND &k, const FIELD &f, std::string_view v, const std::vector<int> *nodes,
               std::vector<EDIT> &each);

// ---- text
// The control bytes 0 to 31 and 127 as their glyphs, or as themselves.
std::string TOUTF8(std::string_view cp437, bool glyphs = true);
bool CONTROLBYTE(unsigned char b);
// The glyphs of the control bytes are refused; with escaped (a TOML text,
// where only an escape gives one) the controls U+0000 to U+001F and U+007F
// are taken as those bytes.
bool TOCP437(std::string_view utf8, std::string &out, std::string &why, bool escaped = false);
// "..." with everything that could act on a terminal escaped: as \xNN for
// messages, as TOML's \uNNNN in an export. NAMED leaves the quotes off a
// name that needs none.
std::string QUOTE(std::string_view s, bool toml = false);
std::string NAMED(std::string_view s);

// ---- files
enum class STATE { ST_OK, ST_MISSING, ST_SHORT, ST_BAD };
using enum STATE;
// ERR: ST_BAD's errno, kept for the reports made later.
struct LOADED {
  STATE ST;
  std::size_t GOT;
  int ERR;
  bool not_regular = false;  // ST_BAD: a pipe or a device where a record belongs (ERR EINVAL)
};
LOADED READREC(const char *name, void *rec, std::size_t n);
std::string STATETEXT(const LOADED &l, std::size_t n);
// The write pass. First every file is checked for what can be foreseen (it
// cannot be opened for writing, the directory does not let a missing one be
// made, or a dangling link leads into a directory where its file cannot
// be), and nothing is written when one fails. Then, signals held, each file
// in turn gets its edits (UPDATEREC: the defaults under a missing or short
// one); a failure stops the pass, saying how many files were written
// before it.
int WRITEGROUP(const std::vector<std::string> &names, const std::vector<const RECKIND *> &kinds,
               const std::vector<const std::vector<EDIT> *> &edits);
// Every node file present, ascending; false, told, when the directory
// cannot be listed.
bool ALLNODES(std::vector<int> &v);
std::string HERE();  // the working directory's name, for messages
// NODES: a number, a range, a list of both, or all: EXIT_OK, EXIT_USAGE
// with why, or EXIT_FILE when all cannot be listed (told already).
int NODELIST(std::string_view s, std::vector<int> &out, std::string &why);
bool PARSENODES(std::string_view s, std::vector<int> &out, std::string &why);  // NODELIST == EXIT_OK
bool PARSENODE(std::string_view s, int &n);
std::string RANGES(const std::vector<int> &v);  // ascending nodes as 0-3,7
// Signals wait while a group of files is written, so that a group is
// never cut short by one; the hold's end puts back the mask from before.
void HOLDSIGNALS(bool hold);

// ---- reporting
extern bool QUIET;  // no messages (the fuzz target)
void ERR(const std::string &msg);  // "umbrctl: msg" on standard error
std::string ERRNOTEXT(int err);    // "error 13 (Permission denied)"
// ERRNOTEXT, or "not a regular file" for a record's place that a pipe or
// a device holds.
std::string fault_text(int err, bool not_regular);

// ---- what a write command did: files written (created among them), and
// those left as they were, for the summary line
struct TALLY {
  unsigned WRITTEN, CREATED, SAME;
};
extern TALLY TALLIED;
extern bool VERBOSE;  // -v: the summary line even off a terminal
void SUMMARY(const char *what);  // "3 files written (1 created), 2 left as they were"

// ---- commands; out collects standard output
// width: the terminal's columns, which the table fits; 0 for a pipe, uncut.
int CMD_SHOW(std::string &out, const std::vector<int> *nodes, bool json, std::size_t width = 0);
int CMD_GET(std::string &out, std::string_view target, std::string_view field);
int CMD_SET(std::string_view target, const std::vector<std::string> &assigns);
int CMD_COPY(std::string_view from, std::string_view nodes, const std::vector<std::string> &assigns);
int CMD_CHECK(std::string &out, bool json);
int CMD_EXPORT(std::string &out, const std::vector<int> *nodes);
// The largest text import takes: above the largest export (65,536 nodes,
// every text at its limit and every character an escape, some 82 MiB).
constexpr std::size_t IMPORTMAX = std::size_t{96} << 20;
int CMD_IMPORT(std::string &out, const std::string &text, const std::string &name, bool dry);
int CMD_LOCK();
int CMD_RESET(std::string &out, bool dry, bool yes, const std::string *backup);

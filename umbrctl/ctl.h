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

// Exit statuses.
enum { EXIT_OK = 0, EXIT_FOUND = 1, EXIT_USAGE = 2, EXIT_FILE = 3 };

// ---- fields of the records (the table: fields.h)
const FIELD *FINDFIELD(const RECKIND &k, std::string_view name);
std::string FIELDNAMES(const RECKIND &k);
// The value as show and get print it.
std::string VALTEXT(const FIELD &f, const uint8_t *rec);
// Stores a value given as text; false, with why, when it is refused. For
// set (cli), door-path gets its closing "/" as the editor gives it.
bool PUTTEXT(const FIELD &f, uint8_t *rec, std::string_view v, bool cli, std::string &why);
// Stores the raw byte that an export writes for a flag or door type
// outside the rules, or a number.
bool PUTNUMBER(const FIELD &f, uint8_t *rec, long long v, std::string &why);
bool PUTFLAG(const FIELD &f, uint8_t *rec, bool v, std::string &why);
// The defaults over a record read from a missing or short file, as the
// loads of umbrsetup give them.
void DEFAULTS(const RECKIND &k, uint8_t *rec);

// ---- {node}: each node's own number in the text fields of a node
std::string NODEVALUE(const FIELD &f, std::string_view v, int n);
// Checks a value of set or copy for each of nodes, or once for game and
// maint (null), where {node} is refused; each refusal reported.
bool CHECKVALUE(const RECKIND &k, const FIELD &f, std::string_view v, const std::vector<int> *nodes);

// ---- text
std::string TOUTF8(std::string_view cp437);
bool TOCP437(std::string_view utf8, std::string &out, std::string &why);
// "..." with controls escaped: as \xNN for messages, as TOML's \uNNNN in an
// export.
std::string QUOTE(std::string_view utf8, bool toml = false);

// ---- files
enum STATE { ST_OK, ST_MISSING, ST_SHORT, ST_BAD };
struct LOADED {
  STATE ST;
  std::size_t GOT;
  int ERR;
};
LOADED READREC(const char *name, void *rec, std::size_t n);
std::string STATETEXT(const LOADED &l, std::size_t n);
// What a command does to record i of its group, as the file holds it at the
// moment of writing (with the defaults over a missing or short one).
using APPLY = std::function<void(std::size_t i, uint8_t *rec)>;
// The write pass. First every file is checked for what can be foreseen (it
// cannot be opened for writing, or the directory does not let a missing one
// be made), and nothing is written when one fails. Then, signals held, each
// file in turn is read again under its lock, changed by apply and written
// when that changed a byte; a failure stops the pass, saying how many files
// were written before it.
int WRITEGROUP(const std::vector<std::string> &names, const std::vector<const RECKIND *> &kinds, const APPLY &apply);
std::vector<int> ALLNODES();  // every node file present, ascending
// NODES: a number, a range, a list of both, or all.
bool PARSENODES(std::string_view s, std::vector<int> &out, std::string &why);
bool PARSENODE(std::string_view s, int &n);
std::string RANGES(const std::vector<int> &v);  // ascending nodes as 0-3,7
// Signals wait while a group of files is written, so that a group is
// never cut short by one.
void HOLDSIGNALS(bool hold);

// ---- reporting
extern bool QUIET;  // no messages (the fuzz target)
void ERR(const std::string &msg);  // "umbrctl: msg" on standard error
std::string ERRNOTEXT(int err);    // "error 13 (Permission denied)"
enum { NOTFILE = -1 };             // an error: a pipe or a device where a record belongs

// ---- commands; out collects standard output
int CMD_SHOW(std::string &out, const std::vector<int> *nodes, bool json);
int CMD_GET(std::string &out, std::string_view target, std::string_view field);
int CMD_SET(std::string_view target, const std::vector<std::string> &assigns);
int CMD_COPY(std::string_view from, std::string_view nodes, const std::vector<std::string> &assigns);
int CMD_CHECK(std::string &out, bool json);
int CMD_EXPORT(std::string &out, const std::vector<int> *nodes);
int CMD_IMPORT(std::string &out, const std::string &text, const std::string &name, bool dry);
int CMD_LOCK();
int CMD_RESET(std::string &out, bool dry, bool yes, const std::string *backup);

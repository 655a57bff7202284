// The journal read back for log and undo: .umbrsetup/journal, then
// .umbrsetup/journal.1, from their ends, a block at a time, so that the
// newest changes cost the same on a long journal as on a short one. The
// lines' format is the journal's (journal.h).
//
// An undo writes its lines as any change does, each carrying "undoes": the
// change it takes back. Two of its lines need a mark the others never
// carry, so that the undo can itself be undone:
//   - a "whole" line (or "lock" line) with "removed":true: the file was
//     removed (a created file taken back); old_size and old are what it
//     held, and new is empty. Its undo makes the file again with old.
//   - a "reset" line with "back":true: the files came back from their
//     "to" paths to their names. Its undo moves them there again.
// Every other line of an undo reads as a change like any other: a field's
// old and new, a short file's old bytes and length over its whole record
// ("whole": old_size and old the record, new the short bytes), a lock
// table's old length and bytes put back.
#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fields.h"

using jline = nlohmann::ordered_json;

// One change as the journal holds it: its lines in the order written.
struct jchange {
  long number = 0;
  std::vector<jline> lines;
};

// What a reading found.
struct history {
  std::map<long, jchange, std::greater<>> changes;  // newest first
  // The change of the oldest file's first line, and whether that file is
  // journal.1 (the journal was rotated, so older lines are gone). Set only
  // when the reading reached the start.
  long first = 0;
  bool rotated = false;
  bool at_start = false;
  bool torn = false;  // a torn line was skipped (told once)
};

// Reads the journal back. want(change): whether a line of that change is
// parsed and kept; enough(h, change): checked after each line with its
// change (a kept line is the front one of its change), true to stop. A
// line that does not parse (a program killed mid-append) is skipped and
// told once. 0, or -1 with errno and the file's name in where.
int read_history(history &h, const std::function<bool(long)> &want, const std::function<bool(const history &, long)> &enough,
                 std::string &where);

// ---- the lines' parts, pure
// The change number at a line's start ({"change":12,...}), or -1.
long line_change(std::string_view line);
// A name written as code points (each byte's value) back to its bytes;
// false on a code point above 255 or broken UTF-8.
bool name_bytes(const std::string &utf8, std::string &out);
// A line's hex field as bytes; false when missing or not hex.
bool line_bytes(const jline &l, const char *key, std::vector<uint8_t> &out);
// A text key of a line, or "" when missing.
std::string line_text(const jline &l, const char *key);
long line_number(const jline &l, const char *key, long none = 0);
// A true-or-false key of a line; false when missing or of another type.
bool line_flag(const jline &l, const char *key);
// RFC 3339 (a date, a date and a time, Z or an offset; seconds and their
// fraction optional; a time without a zone is UTC) as milliseconds since
// 1970; false when it is none.
bool rfc3339_ms(std::string_view s, long long &ms);

// For each change, the undo that takes it back now (0 when none): a later
// change with a line that undoes it, itself not undone.
std::map<long, long> undone_by(const history &h);
// The newest change after `after` whose lines touch file (a field of it,
// when field is given, or the file as a whole), not counting those in
// skip; 0 when none.
long touched_since(const history &h, long after, const std::string &file, const std::string &field,
                   const std::vector<long> &skip);
// The record kind a file of the journal holds (a node's by its name, the
// game's, the maint's), or null for any other file; node gets a node's
// number.
const rec_kind *file_kind(const std::string &file, int &node);
// The file as a sysop knows it: node 3, game, maint, or its name.
std::string file_place(const std::string &file);
// A field's bytes as show shows its value (a text in quotes, so that an
// empty one shows); hex where k has no such field of that size.
std::string field_shown(const rec_kind *k, const char *fname, const std::vector<uint8_t> &b);

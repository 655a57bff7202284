// The undo's writers for what a field's update cannot put back: a whole
// file (its length, its being there at all) and a reset's files. Each
// writes, then journals its line as part of the undo (journaled.undoes
// set by the caller): exit_ok, or exit_file told.
#pragma once
#include <string>

#include "history.h"

// The file back as the line had it before: its old bytes and length, made
// again, or removed. Under the file's lock it must still hold what the
// line left there.
int put_whole(const std::string &file, const jline &l);
// A reset's kept files moved back to their names (or, for a line that
// brought them back, into the reset's folder again), each with
// RENAME_NOREPLACE; a failed move puts the ones before it back.
int put_reset(const jline &l);

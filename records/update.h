// The one way a record file is changed, by both programs: under the file's
// lock, read, the caller's edits put on the record as the file holds it,
// and only the fields that changed written back, each whole.
#pragma once
#include <cstdint>
#include <vector>

#include "fields.h"
#include "reclock.h"
#include "reload.h"

struct journal;

// An edit: the first bytes of one field of the table. A text's edit is its
// length byte and its characters; the bytes past them keep what the file
// holds, as a stored text leaves them.
struct edit {
  const field_def *field;
  std::vector<uint8_t> bytes;  // at most field->span
  // When given, the bytes the field must hold under the file's lock for
  // the update to go on (an undo puts a field back only over what its
  // change left there); else the update fails with ESTALE, nothing written.
  std::vector<uint8_t> expect = {};
};

// Where a missing or short file starts from: the caller's record as given
// (umbrsetup's save: its record in memory), or the defaults over what a
// short file holds, the caller's record under both (umbrctl, and the loads).
enum class up_start { record, defaults };
// up_how::error: the update failed, and errno says why.
enum class up_how { same, written, created, error };
struct updated {
  up_how how;
  int lock;  // 0 when the file's lock was held, else why not (rec_lock's errno)
  // up_how::error for a pipe, a device or a socket where a record belongs: no
  // errno names it, so errno is EINVAL (a directory is EISDIR).
  bool not_regular = false;
  // up_how::error: the fields that may differ from what the file held
  // before, part-written or whole, since putting back their old bytes
  // failed as well; empty when the file is as it was.
  std::vector<const field_def *> torn = {};
};

// The fields are written in the table's order, the door type last: the game
// reads without a lock, and finds the path and wfc that go with a door type
// before the type. A door type that changes brings the wfc the door type
// chooser gives it, unless an edit sets wfc too. A missing file is created
// (0664) whole where the file system allows, and a short one is written
// whole; a longer file keeps its tail. A write that fails part-way puts
// back what it had written, the part of the failing field that went out
// included, and a file made here goes again. rec: in, the
// caller's start; out, the record as the file now holds it, or would with
// the edits where the write failed. waits: the files whose lock wait ran
// out already in this command (rec_lock), or null to wait for every one.
// j: the journal that gets a line for each field written (or one for a
// record made whole), its number taken before the first write; null for
// none. A journal that fails never fails the update: j says so. A file
// that another program removed or replaced while the update waited for
// its lock is opened again by its name (EAGAIN after eight such turns).
updated update_rec(const char *name, const rec_kind &k, uint8_t *rec, up_start start, const std::vector<edit> &edits,
                   lock_waits *waits = nullptr, journal *j = nullptr);

// The edits over rec, by the same rules, with no file.
void apply_edits(const rec_kind &k, uint8_t *rec, const std::vector<edit> &edits);

// The edits that turn record was into now, a field at a time; a text's
// edit stops at its length where the bytes past it did not change, and a
// door type's edit brings the wfc of now with it.
std::vector<edit> edits_of(const rec_kind &k, const uint8_t *was, const uint8_t *now);

// A record kept in memory beside its file, with its marks (a byte per byte
// of the record, set for the bytes that this program changed since it last
// met the file), as umbrsetup keeps its records. A load takes the file's
// record, or the defaults where the file is missing, short or unreadable,
// and makes a missing or short file whole; a save writes the marked
// fields; a reload (reloaded, reload.h) takes the file's record, marked
// fields excepted, and never writes or waits. A load and a successful save
// clear the marks.
void load_rec(const char *name, const rec_kind &k, void *rec, uint8_t *mark, journal *j = nullptr);
void save_rec(const char *name, const rec_kind &k, void *rec, uint8_t *mark, journal *j = nullptr);
reloaded reload_rec(const char *name, const rec_kind &k, void *rec, const uint8_t *mark);

// The lock table's file steps, shared by umbrsetup's menu entry and umbrctl.
// Nothing here writes to the screen or ends the program: a failed step
// returns -1 with errno, its file and step in the fault, and the caller
// reports it.
#pragma once
#include <string>

#include "mudvar.h"
#include "reclock.h"

struct journal;

extern const char lock_name[];
// Nodes 0 to lock_nodes - 1 have a byte in the table; the rest none.
inline constexpr int lock_nodes = sizeof(TLOCKFILE::LOCKED);

// Where a step failed; errno says why.
struct lock_fault {
  std::string name;  // the file
  const char *op;    // the step: "create", "write", "truncate", "read", "close"
  // A failed write or cut whose putting back failed too: the table may be
  // part new, part old.
  bool torn = false;
};

// Read and write; on a read-only file system, read only.
int lock_open_rw(const char *name);
// The table's file for reading and writing, created (0666) when missing;
// -1 on failure, with errno and the fault set.
int lock_create(lock_fault &f);
// The table over the old one, then the file cut to 256 bytes, under the
// table's exclusive lock (lock and waits as in lock_save); when either
// fails, the old bytes and length go back. made: the file was created just
// now, and goes again when the write fails, since a short one would stop
// every later start. j: the journal that gets the table's old and new
// bytes, or null.
int lock_rewrite(int fd, bool made, const TLOCKFILE &t, lock_fault &f, int &lock, lock_waits *waits, journal *j = nullptr);
// Node n is present when its file opens for reading and writing; it is
// never created, read or changed. -1 only when closing it fails.
int lock_probe(int n, uint8_t &flag, lock_fault &f);
// Writes the table as a rebuild does, under the table's exclusive lock:
// made whole when missing, else rewritten and cut; closed. lock: why the
// table was written without its lock (rec_lock's errno), or 0. waits: as
// rec_lock takes it.
int lock_save(const TLOCKFILE &t, lock_fault &f, int &lock, lock_waits *waits = nullptr, journal *j = nullptr);

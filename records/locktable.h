// The lock table's file steps, shared by umbrsetup's menu entry and umbrctl.
// Nothing here writes to the screen or ends the program: a failed step
// comes back as its file, step and error number, and the caller reports it.
#pragma once
#include <string>

#include "mudvar.h"

extern const char LOCKNAME[];
// Nodes 0 to LOCKNODES - 1 have a byte in the table; the rest none.
inline constexpr int LOCKNODES = sizeof(TLOCKFILE::LOCKED);

struct LOCKFAULT {
  std::string name;  // the file
  const char *op;    // the step: "create", "write", "truncate", "read", "close"
  int err;           // errno
};

// Read and write; on a read-only file system, read only.
int LOCKOPENRW(const char *name);
// lockfile.lck for reading and writing, created (0666) when missing; -1 on
// failure, with the fault set.
int LOCKCREATE(LOCKFAULT &f);
// The table over the old one, then the file cut to 256 bytes. made: the
// file was created just now, and goes again when the write fails, since a
// short one would stop every later start.
bool LOCKREWRITE(int fd, bool made, const TLOCKFILE &t, LOCKFAULT &f);
// Node n is present when its file opens for reading and writing; it is
// never created, read or changed.
bool LOCKPROBE(int n, uint8_t &flag, LOCKFAULT &f);
// Writes the table as a rebuild does, under the table's exclusive lock:
// made whole when missing, else rewritten and cut; closed.
bool LOCKSAVE(const TLOCKFILE &t, LOCKFAULT &f);

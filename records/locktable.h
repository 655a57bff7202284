// The lock table's file steps, shared by umbrsetup's menu entry and umbrctl.
// Nothing here writes to the screen or ends the program: a failed step
// returns -1 with errno, its file and step in the fault, and the caller
// reports it.
#pragma once
#include <string>

#include "mudvar.h"

extern const char LOCKNAME[];
// Nodes 0 to LOCKNODES - 1 have a byte in the table; the rest none.
inline constexpr int LOCKNODES = sizeof(TLOCKFILE::LOCKED);

// Where a step failed; errno says why.
struct LOCKFAULT {
  std::string name;  // the file
  const char *op;    // the step: "create", "write", "truncate", "read", "close"
};

// Read and write; on a read-only file system, read only.
int LOCKOPENRW(const char *name);
// The table's file for reading and writing, created (0666) when missing;
// -1 on failure, with errno and the fault set.
int LOCKCREATE(LOCKFAULT &f);
// The table over the old one, then the file cut to 256 bytes. made: the
// file was created just now, and goes again when the write fails, since a
// short one would stop every later start.
int LOCKREWRITE(int fd, bool made, const TLOCKFILE &t, LOCKFAULT &f);
// Node n is present when its file opens for reading and writing; it is
// never created, read or changed. -1 only when closing it fails.
int LOCKPROBE(int n, uint8_t &flag, LOCKFAULT &f);
// Writes the table as a rebuild does, under the table's exclusive lock:
// made whole when missing, else rewritten and cut; closed.
int LOCKSAVE(const TLOCKFILE &t, LOCKFAULT &f);

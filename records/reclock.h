// The lock that umbrsetup and umbrctl both take on a record file while they
// read or rewrite it.
#pragma once
#include <sys/file.h>
#include <sys/types.h>

#include <utility>
#include <vector>

// The files (device and inode, whatever name or link led there) whose lock
// wait ran out. A program keeps one for as long as it counts as one
// command, so that a stopped holder costs each file one wait, not one per
// read or write; the library keeps none.
struct lock_waits {
  std::vector<std::pair<dev_t, ino_t>> gave_up;
};

// A bounded wait for flock(how) on fd: 0 when held, else -1 with errno:
// ETIMEDOUT when the wait ran out, or the error of a file system that
// refuses locks. Either failure means going on without the lock, as before
// there was one, and the caller decides whether to tell. A file that waits
// holds already is not waited for again: it is tried once, EWOULDBLOCK
// when still held; a wait that runs out adds its file there. waits may be
// null: every lock is then waited for.
int rec_lock(int fd, int how, lock_waits *waits);
// How long the wait for a record's lock lasts at most.
extern const int rec_lock_ms;

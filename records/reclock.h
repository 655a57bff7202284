// The lock that umbrsetup and umbrctl both take on a record file while they
// read or rewrite it.
#pragma once
#include <cstddef>
#include <sys/file.h>

// A bounded wait for flock(how) on fd: 0 when held, else -1 with errno:
// ETIMEDOUT when the wait ran out, or the error of a file system that
// refuses locks. Either failure means going on without the lock, as before
// there was one. A file whose wait ran out once in this command is not
// waited for again: it is tried once, EWOULDBLOCK when still held.
int rec_lock(int fd, int how);
// A new command (each of umbrsetup's saves): every file waited for again.
void rec_lock_new();
// How long the wait for a record's lock lasts at most.
extern const int rec_lock_ms;

// The one way a record's file is opened and read, by both programs: the
// update, umbrctl's reads and umbrsetup's reloads.
#pragma once
#include <cstddef>
#include <sys/types.h>

#include "reclock.h"

// Whether taking the lock waits (bounded, rec_lock) or is tried once, for a
// screen that must answer its keys.
enum class lock_wait { bounded, never };

// What reading a record's file found.
struct rec_read {
  long got = 0;     // the bytes read; fewer than asked at the end of a short file
  off_t size = 0;   // the file's length before the read
  // 0 when the lock was held, else why not: rec_lock's errno, or
  // EWOULDBLOCK when a lock that never waits is held elsewhere. The read
  // goes on without the lock either way, and the caller decides.
  int lock = 0;
  // A pipe, a device or a socket where a record belongs: no errno names
  // it, so the failure's errno is EINVAL (a directory's is EISDIR).
  bool not_regular = false;
};

// On an open descriptor: checks that it is a regular file, so that no
// command waits on a pipe or writes a group of files that stops at one,
// takes the lock how (LOCK_SH or LOCK_EX) and reads up to n bytes into
// rec. 0, or -1 with errno. The lock stays held until fd is closed. waits:
// the files whose bounded wait ran out already (rec_lock), or null.
int read_locked(int fd, int how, lock_wait w, lock_waits *waits, void *rec, std::size_t n, rec_read &r);
// The same after opening name with access (O_RDONLY, O_RDWR) and the
// record's open flags. fd: the descriptor, for the caller to close, or -1
// when the open failed; on any other failure it is closed here and -1.
int open_rec(const char *name, int access, int how, lock_wait w, lock_waits *waits, void *rec, std::size_t n, int &fd, rec_read &r);

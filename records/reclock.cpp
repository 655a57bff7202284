// Record locks: flock on the record file itself, so that no lock file lies
// in the game's directory, the kernel drops the lock when its holder dies
// however it dies, and two descriptors of one process never meet (each
// operation locks, reads and writes through its one descriptor).
#include "reclock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <sys/stat.h>
#include <utility>
#include <vector>


// Holders keep a lock for microseconds. A wait this long means a holder
// that is stopped or hung, and a change must not be dropped for it.
const int rec_lock_ms = 2000;

static long long now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Whether waits holds fd's file; add puts it there when it does not.
static bool gave_up_on(lock_waits &waits, int fd, bool add) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
  for (const auto &g : waits.gave_up)
    if (g == id) return true;
  if (add) waits.gave_up.push_back(id);
  return false;
}

int rec_lock(int fd, int how, lock_waits *waits) {
  if (waits && !waits->gave_up.empty() && gave_up_on(*waits, fd, false)) {
    while (flock(fd, how | LOCK_NB) != 0)
      if (errno != EINTR) return -1;
    return 0;
  }
  long long until = now_ms() + rec_lock_ms;
  long nap = 100000;  // ns, doubled up to 20 ms
  for (;;) {
    if (flock(fd, how | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return -1;
    if (now_ms() >= until) {
      if (waits) gave_up_on(*waits, fd, true);
      errno = ETIMEDOUT;
      return -1;
    }
    timespec t{0, nap};
    nanosleep(&t, nullptr);
    nap = nap < 10000000 ? nap * 2 : 20000000;
  }
}

// "lockfile.lck" in umbrsetup: opened at start-up, rebuilt by the menu's L.
// Unlike the configuration files, the lock file is fatal on error.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "console.h"
#include "current.h"
#include "locktable.h"
#include "reclock.h"
#include "setup.h"

static int LOCKFD = -1;  // the start-up handle, kept until a rebuild

// Restores the terminal first, so the report lands on a sane screen, then
// exits with the error number as status.
[[noreturn]] static void FATAL(const char *name, const char *op, int err) {
  bool midline = WHEREX() != 1;
  CONSOLE_DONE();
  std::printf("%s%s: %s: error %d (%s)\n", midline ? "\n" : "", name, op, err, std::strerror(err));
  std::exit(err > 0 && err < 256 ? err : 1);
}

// A failed step of the table's file, with the errno it left.
[[noreturn]] static void FATAL(const LOCKFAULT &f, int err) { FATAL(f.name.c_str(), f.op, err); }

void OPENLOCKFILE() {
  LOCKFAULT f;
  LOCKFD = LOCKOPENRW(LOCKNAME);
  // A missing file is made whole (LOCKFILE is still all zero here), so that
  // another program starting at the same moment never reads it short; where
  // the file system cannot, it is made in place under its lock.
  if (LOCKFD < 0 && (CREATEWHOLE(LOCKNAME, &LOCKFILE, sizeof LOCKFILE, 0666) == 0 || errno == EEXIST))
    LOCKFD = LOCKOPENRW(LOCKNAME);
  if (LOCKFD < 0) {
    LOCKFD = LOCKCREATE(f);
    if (LOCKFD < 0) FATAL(f, errno);
    bool held = RECLOCK(LOCKFD, LOCK_EX) == 0;
    if (LOCKREWRITE(LOCKFD, true, LOCKFILE, f) != 0) FATAL(f, errno);
    if (held) flock(LOCKFD, LOCK_UN);
  }
  bool held = RECLOCK(LOCKFD, LOCK_SH) == 0;
  long got = READALL(LOCKFD, &LOCKFILE, sizeof LOCKFILE);
  if (got < 0) FATAL(LOCKNAME, "read", errno);
  if (static_cast<std::size_t>(got) < sizeof LOCKFILE) FATAL(LOCKNAME, "read", ENODATA);  // a short file
  if (held) flock(LOCKFD, LOCK_UN);
}

void UPDATELOCKFILE() {
  LOCKFAULT f;
  CLRSCR();
  for (int n = 0; n < LOCKNODES; n++) {
    GOTOXY(1, 1);
    WRITE("Progress: " + std::to_string(n) + "/" + std::to_string(LOCKNODES - 1));
    FLUSHSOON();
    if (LOCKPROBE(n, LOCKFILE.LOCKED[n], f) != 0) FATAL(f, errno);
  }
  if (LOCKFD >= 0) close(LOCKFD);
  LOCKFD = -1;
  if (LOCKSAVE(LOCKFILE, f) != 0) FATAL(f, errno);
  WRITELN();
  WRITE("Done! Press any key to continue...");
  READKEY();
}

// "lockfile.lck": the game's node lock table, one flag per node 0 to 255.
// Unlike the configuration files, the lock file is fatal on error.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "console.h"
#include "mudvar.h"

static const char LOCKNAME[] = "lockfile.lck";
static int LOCKFD = -1;  // the start-up handle, kept until a rebuild

// Restores the terminal first, so the report lands on a sane screen, then
// exits with the error number as status.
[[noreturn]] static void FATAL(const char *name, const char *op, int err) {
  bool midline = WHEREX() != 1;
  CONSOLE_DONE();
  std::printf("%s%s: %s: error %d (%s)\n", midline ? "\n" : "", name, op, err, std::strerror(err));
  std::exit(err > 0 && err < 256 ? err : 1);
}

// Read and write; on a read-only file system, read only.
static int OPENRW(const char *name) {
  int fd = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == EROFS) fd = open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  return fd;
}

// Created when missing. A failed open is reported as itself: it is the true
// cause of the write that could not follow. No read-only retry, since this
// handle has to write.
static int CREATELOCK() {
  int fd = open(LOCKNAME, O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) FATAL(LOCKNAME, "create", errno);
  return fd;
}

// The table goes over the old one before the file is cut to 256 bytes, so
// a write that fails leaves the old table rather than an empty file. A file
// made just now and left short would stop every later start, so it goes.
static void REWRITELOCK(int fd, bool made) {
  errno = 0;
  if (!WRITEALL(fd, &LOCKFILE, sizeof LOCKFILE)) {
    int err = errno ? errno : EIO;
    if (made) unlink(LOCKNAME);
    FATAL(LOCKNAME, "write", err);
  }
  if (ftruncate(fd, sizeof LOCKFILE) != 0) FATAL(LOCKNAME, "truncate", errno);
}

void OPENLOCKFILE() {
  LOCKFD = OPENRW(LOCKNAME);
  if (LOCKFD < 0) {
    LOCKFD = CREATELOCK();
    REWRITELOCK(LOCKFD, true);  // LOCKFILE is still all zero here
  }
  auto *p = reinterpret_cast<char *>(&LOCKFILE);
  std::size_t got = 0;
  while (got < sizeof LOCKFILE) {
    ssize_t r = pread(LOCKFD, p + got, sizeof LOCKFILE - got, static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) FATAL(LOCKNAME, "read", errno);
    if (r == 0) FATAL(LOCKNAME, "read", ENODATA);  // a short file
    got += static_cast<std::size_t>(r);
  }
}

void UPDATELOCKFILE() {
  CLRSCR();
  for (int n = 0; n <= 255; n++) {
    GOTOXY(1, 1);
    WRITE("Progress: " + std::to_string(n) + "/255");
    FLUSHSOON();
    // Present means openable for reading and writing; the file is never
    // created, read or changed.
    std::string name = "umbr" + std::to_string(n) + ".dat";
    int fd = OPENRW(name.c_str());
    LOCKFILE.LOCKED[n] = fd >= 0;
    if (fd >= 0 && close(fd) != 0) FATAL(name.c_str(), "close", errno);
  }
  if (LOCKFD >= 0) close(LOCKFD);
  LOCKFD = -1;
  int fd = CREATELOCK();
  REWRITELOCK(fd, false);
  if (close(fd) != 0) FATAL(LOCKNAME, "close", errno);
  WRITELN();
  WRITE("Done! Press any key to continue...");
  READKEY();
}

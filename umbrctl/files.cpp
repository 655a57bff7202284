// Files of the data directory: whole records read and written with every
// error seen, node names and lists, and the messages.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ctl.h"
#include "mudvar.h"
#include "reclock.h"

bool QUIET;

void ERR(const std::string &msg) {
  if (!QUIET) std::fprintf(stderr, "umbrctl: %s\n", msg.c_str());
}

std::string ERRNOTEXT(int err) {
  if (err == NOTFILE) return "not a regular file";
  return "error " + std::to_string(err) + " (" + std::strerror(err) + ")";
}

// A stop (Ctrl-Z) waits while a lock is held, so that the other program
// never waits on a stopped holder.
static sigset_t HOLDSTOP() {
  sigset_t s, was;
  sigemptyset(&s);
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&s, sig);
  sigprocmask(SIG_BLOCK, &s, &was);
  return was;
}

static void LOCKED(const char *name, int fd, int how) {
  if (RECLOCK(fd, how) == EWOULDBLOCK)
    ERR(std::string(name) + ": held by another program for " + std::to_string(RECLOCKMS / 1000) +
        " s; gone on without its lock");
}

// Reads up to n bytes into rec, under the file's shared lock; what a short
// file holds lands in rec all the same. Only a regular file is a record: a
// pipe, a device or a directory in its place is unreadable, so that no
// command waits on it or writes a group of files that stops at it.
LOADED READREC(const char *name, void *rec, std::size_t n) {
  int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {errno == ENOENT ? ST_MISSING : ST_BAD, 0, errno};
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int err = errno;
    close(fd);
    return {ST_BAD, 0, err};
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return {ST_BAD, 0, S_ISDIR(st.st_mode) ? EISDIR : NOTFILE};
  }
  sigset_t was = HOLDSTOP();
  LOCKED(name, fd, LOCK_SH);
  long got = READALL(fd, rec, n);
  int err = got < 0 ? errno : 0;
  close(fd);
  sigprocmask(SIG_SETMASK, &was, nullptr);
  if (err) return {ST_BAD, 0, err};
  return {static_cast<std::size_t>(got) == n ? ST_OK : ST_SHORT, static_cast<std::size_t>(got), 0};
}

std::string STATETEXT(const LOADED &l, std::size_t n) {
  switch (l.ST) {
    case ST_OK: return "ok";
    case ST_MISSING: return "missing";
    case ST_SHORT: return "short, " + std::to_string(l.GOT) + " of " + std::to_string(n) + " bytes";
    case ST_BAD: return "unreadable, " + ERRNOTEXT(l.ERR);
  }
  return {};
}

// One file of the write pass, under its lock: read again, changed, and
// written only when a byte changed. Created 0664 when missing, whole or not
// at all where the file system allows; never cut, so a longer file keeps
// its tail. A write that stops part-way (a full disk, a size limit) is
// undone: the old bytes go back, or a file made here goes again, so no
// record is left torn. 0 or errno.
static int WRITEREC(const char *name, const RECKIND &k, const std::function<void(uint8_t *)> &apply) {
  std::size_t n = k.SIZE;
  std::vector<uint8_t> rec(n, 0), old(n, 0);
  bool made = false;
  int fd = open(name, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    DEFAULTS(k, rec.data());
    apply(rec.data());
    if (CREATEWHOLE(name, rec.data(), n) == CW_MADE) return 0;
    fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0664);
    made = fd >= 0;
    // A link to a file yet to be: that file is made, and emptied on failure.
    if (fd < 0 && errno == EEXIST) fd = open(name, O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0664);
  }
  if (fd < 0) return errno;
  LOCKED(name, fd, LOCK_EX);
  struct stat st;
  long had = READALL(fd, old.data(), n);
  if (had < 0 || fstat(fd, &st) != 0) {
    int err = errno;
    close(fd);
    return err;
  }
  made = made && had == 0;  // another program may have written it first
  rec = old;
  if (static_cast<std::size_t>(had) < n) DEFAULTS(k, rec.data());
  apply(rec.data());
  if (static_cast<std::size_t>(had) == n && rec == old) return close(fd) != 0 ? errno : 0;
  errno = 0;
  int err = WRITEALL(fd, rec.data(), n) ? 0 : errno ? errno : EIO;
  if (err && !made) {
    if (had > 0) WRITEALL(fd, old.data(), static_cast<std::size_t>(had));
    int cut = static_cast<std::size_t>(st.st_size) < n ? ftruncate(fd, st.st_size) : 0;
    (void)cut;  // best effort: the error told is the write's
  }
  if (close(fd) != 0 && !err) err = errno;
  if (err && made) unlink(name);
  return err;
}

// What can be seen before the first write: a file that cannot be opened
// for writing, or a directory in which a missing one cannot be made.
static int WRITABLE(const char *name) {
  if (faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) == 0) return 0;
  if (errno != ENOENT) return errno;
  return faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int WRITEGROUP(const std::vector<std::string> &names, const std::vector<const RECKIND *> &kinds, const APPLY &apply) {
  for (const std::string &name : names)
    if (int err = WRITABLE(name.c_str())) {
      ERR(name + ": cannot be written: " + ERRNOTEXT(err) + "; nothing written");
      return EXIT_FILE;
    }
  HOLDSIGNALS(true);
  int status = EXIT_OK;
  for (std::size_t i = 0; i < names.size(); i++) {
    bool made = access(names[i].c_str(), F_OK) != 0;
    if (int err = WRITEREC(names[i].c_str(), *kinds[i], [&](uint8_t *rec) { apply(i, rec); })) {
      ERR(names[i] + ": write: " + ERRNOTEXT(err) + "; " +
          (i == 0 ? std::string("nothing written")
                  : std::to_string(i) + " of " + std::to_string(names.size()) +
                        " files written before it, the rest left as they were"));
      status = EXIT_FILE;
      break;
    }
    TALLIED.WRITTEN++, TALLIED.CREATED += made;
  }
  HOLDSIGNALS(false);
  return status;
}

bool PARSENODE(std::string_view s, int &n) {
  std::size_t i = s.size() && s[0] == '-';
  if (i == s.size() || s.size() - i > 5) return false;
  long v = 0;
  for (; i < s.size(); i++) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  if (s[0] == '-') v = -v;
  if (v < -32768 || v > 32767) return false;
  n = static_cast<int>(v);
  return true;
}

// The directory by the name a sysop knows it: the working directory.
std::string HERE() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? NAMED(buf) : std::string("the current directory");
}

// Only the name the programs build for a node counts: umbr007.dat is not
// node 7's file. A listing that fails is a file error, never "no nodes".
bool ALLNODES(std::vector<int> &v) {
  v.clear();
  DIR *d = opendir(".");
  if (!d) {
    ERR(HERE() + ": cannot list: " + ERRNOTEXT(errno));
    return false;
  }
  for (;;) {
    errno = 0;
    dirent *e = readdir(d);
    if (!e) break;
    std::string_view name = e->d_name;
    if (name.size() < 9 || name.substr(0, 4) != "umbr" || name.substr(name.size() - 4) != ".dat") continue;
    int n;
    if (PARSENODE(name.substr(4, name.size() - 8), n) && NODENAME(n) == name) v.push_back(n);
  }
  int err = errno;
  closedir(d);
  if (err) {
    ERR(HERE() + ": cannot list: " + ERRNOTEXT(err));
    return false;
  }
  std::sort(v.begin(), v.end());
  return true;
}

// Items are split at ","; in an item the "-" of a range is the first "-"
// that is not a sign: 1-8, -8--1, -3-2.
int NODELIST(std::string_view s, std::vector<int> &out, std::string &why) {
  out.clear();
  if (s == "all") {
    if (ALLNODES(out)) return EXIT_OK;
    why.clear();  // told already
    return EXIT_FILE;
  }
  std::string_view rest = s;
  while (true) {
    std::size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    std::size_t dash = item.find('-', 1);
    int a, b;
    bool ok = dash == std::string_view::npos ? PARSENODE(item, a) && (b = a, true)
                                             : PARSENODE(item.substr(0, dash), a) && PARSENODE(item.substr(dash + 1), b);
    if (!ok) {
      why = QUOTE(s) + ": not NODES (a node, a range 1-8, a list 1,3,5-7, or all; nodes are -32768 to 32767)";
      return EXIT_USAGE;
    }
    if (a > b) {
      why = QUOTE(s) + ": the range " + QUOTE(item) + " runs backwards";
      return EXIT_USAGE;
    }
    for (int n = a; n <= b; n++) out.push_back(n);
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return EXIT_OK;
}

bool PARSENODES(std::string_view s, std::vector<int> &out, std::string &why) {
  int st = NODELIST(s, out, why);
  if (st == EXIT_FILE && why.empty()) why = "the node files could not be listed";
  return st == EXIT_OK;
}

void HOLDSIGNALS(bool hold) {
  sigset_t s;
  sigemptyset(&s);
  // A stop too: a lock is held for each file of the group in turn.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&s, sig);
  sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &s, nullptr);
}
